#include "SimpleRegistry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "RegistryKey.hpp"
#include "vona/Registry.hpp"
#include "vona/TextConversion.hpp"

namespace com::kel::vona {

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A plain path, or a "file://" URL whose %XX escapes stand for bytes. File
// names are UTF-8 whatever the locale; undecodable bytes come as private-use
// code points (see TextConversion.hpp) and go back as the same bytes.
std::string urlToPath(const String& rURL)
{
    constexpr std::u16string_view aScheme = u"file://";
    if (rURL.substr(0, aScheme.size()) != aScheme)
        return convertUnicodeToText(rURL, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS);
    std::string aPath;
    String aRun;
    auto flushRun = [&] {
        aPath += convertUnicodeToText(aRun, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS);
        aRun.clear();
    };
    for (std::size_t i = aScheme.size(); i < rURL.size(); ++i) {
        int nHigh = -1, nLow = -1;
        if (rURL[i] == u'%' && i + 2 < rURL.size() && (nHigh = hexValue(rURL[i + 1])) >= 0
            && (nLow = hexValue(rURL[i + 2])) >= 0) {
            flushRun();
            aPath += char(nHigh * 16 + nLow);
            i += 2;
        } else {
            aRun += rURL[i];
        }
    }
    flushRun();
    return aPath;
}

// What every key below rKey begins with; in the ordered map they follow one
// another from the first key not less than it.
String childPrefix(const String& rKey) { return rKey == u"/" ? rKey : rKey + u'/'; }

bool hasPrefix(const String& rPath, const String& rPrefix)
{
    return rPath.size() > rPrefix.size() && rPath.compare(0, rPrefix.size(), rPrefix) == 0;
}

[[noreturn]] void fail(const String& rWhat) { throw registry::InvalidRegistryException(rWhat); }

} // namespace

Reference<SimpleRegistry> SimpleRegistry::createInMemory()
{
    Reference<SimpleRegistry> xRegistry(new SimpleRegistry);
    xRegistry->m_aEntries.try_emplace(u"/");
    xRegistry->m_nGeneration = 1;
    xRegistry->m_bOpen = true;
    return xRegistry;
}

SimpleRegistry::~SimpleRegistry()
{
    try {
        closeOpened();
    } catch (const registry::InvalidRegistryException&) {
        // Nobody is left to tell; close() is the way to learn of it.
    }
}

Any SimpleRegistry::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<registry::XSimpleRegistry*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

String SimpleRegistry::getURL()
{
    Guard aGuard(m_aMutex);
    return m_aURL;
}

void SimpleRegistry::open(const String& rURL, bool bReadOnly, bool bCreate)
{
    Guard aGuard(m_aMutex);
    closeOpened();
    std::string aPath = urlToPath(rURL);
    if (aPath.empty())
        fail(u"no registry file given");
    struct stat aStatus { };
    RegistryEntries aEntries;
    if (::stat(aPath.c_str(), &aStatus) == 0) {
        aEntries = readRegistryFile(aPath);
    } else if (!bCreate) {
        fail(u"registry " + rURL + u" does not exist");
    } else {
        aEntries.try_emplace(u"/");
        if (!bReadOnly)
            writeRegistryFile(aPath, aEntries);
    }
    m_aEntries = std::move(aEntries);
    m_aURL = rURL;
    m_aPath = aPath;
    m_bReadOnly = bReadOnly;
    m_bModified = false;
    m_bOpen = true;
    ++m_nGeneration;
}

bool SimpleRegistry::isValid()
{
    Guard aGuard(m_aMutex);
    return m_bOpen;
}

void SimpleRegistry::close()
{
    Guard aGuard(m_aMutex);
    closeOpened();
}

void SimpleRegistry::destroy()
{
    Guard aGuard(m_aMutex);
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_aEntries.clear();
    if (!m_aPath.empty())
        ::unlink(m_aPath.c_str());
}

Reference<registry::XRegistryKey> SimpleRegistry::getRootKey()
{
    Guard aGuard(m_aMutex);
    if (!m_bOpen)
        fail(u"the registry is not open");
    return Reference<registry::XRegistryKey>(
        new RegistryKey(Reference<SimpleRegistry>(this), m_nGeneration, u"/"));
}

bool SimpleRegistry::isReadOnly()
{
    Guard aGuard(m_aMutex);
    return m_bReadOnly;
}

bool SimpleRegistry::isKeyValid(Int32 nGeneration, const String& rKey)
{
    Guard aGuard(m_aMutex);
    return m_bOpen && nGeneration == m_nGeneration && m_aEntries.count(rKey);
}

bool SimpleRegistry::contains(Int32 nGeneration, const String& rKey, const String& rPath)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    return m_aEntries.count(rPath) != 0;
}

bool SimpleRegistry::getValue(Int32 nGeneration, const String& rKey, String& rValue)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    const RegistryEntry& rEntry = m_aEntries.at(rKey);
    if (rEntry.bHasValue)
        rValue = rEntry.aValue;
    return rEntry.bHasValue;
}

void SimpleRegistry::setValue(Int32 nGeneration, const String& rKey, const String& rValue)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    checkWritable();
    RegistryEntry& rEntry = m_aEntries.at(rKey);
    rEntry.bHasValue = true;
    rEntry.aValue = rValue;
    m_bModified = true;
}

void SimpleRegistry::createPath(Int32 nGeneration, const String& rKey, const String& rPath)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    if (m_aEntries.count(rPath))
        return;
    checkWritable();
    for (std::size_t nSlash = rPath.find(u'/', rKey.size() + 1); nSlash != String::npos;
         nSlash = rPath.find(u'/', nSlash + 1))
        m_aEntries.try_emplace(rPath.substr(0, nSlash));
    m_aEntries.try_emplace(rPath);
    m_bModified = true;
}

bool SimpleRegistry::erase(Int32 nGeneration, const String& rKey, const String& rPath)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    if (rPath == u"/")
        fail(u"the root key cannot be deleted");
    auto aKey = m_aEntries.find(rPath);
    if (aKey == m_aEntries.end())
        return false;
    checkWritable();
    m_aEntries.erase(aKey);
    String aPrefix = childPrefix(rPath);
    auto aFirst = m_aEntries.lower_bound(aPrefix);
    auto aLast = aFirst;
    while (aLast != m_aEntries.end() && hasPrefix(aLast->first, aPrefix))
        ++aLast;
    m_aEntries.erase(aFirst, aLast);
    m_bModified = true;
    return true;
}

std::vector<String> SimpleRegistry::getChildren(Int32 nGeneration, const String& rKey)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    std::vector<String> aChildren;
    String aPrefix = childPrefix(rKey);
    auto it = m_aEntries.lower_bound(aPrefix);
    if (it != m_aEntries.end() && it->first == rKey)
        ++it; // the root key is its own prefix
    for (; it != m_aEntries.end() && hasPrefix(it->first, aPrefix); ++it)
        if (it->first.find(u'/', aPrefix.size()) == String::npos)
            aChildren.push_back(it->first);
    return aChildren;
}

void SimpleRegistry::checkKey(Int32 nGeneration, const String& rKey) const
{
    if (!m_bOpen || nGeneration != m_nGeneration)
        fail(u"the registry of key " + rKey + u" is closed");
    if (!m_aEntries.count(rKey))
        fail(u"the key " + rKey + u" was deleted");
}

void SimpleRegistry::checkWritable() const
{
    if (m_bReadOnly)
        fail(u"registry " + m_aURL + u" is read-only");
}

void SimpleRegistry::closeOpened()
{
    if (!m_bOpen)
        return;
    if (m_bModified && !m_bReadOnly && !m_aPath.empty())
        writeRegistryFile(m_aPath, m_aEntries);
    m_bOpen = false;
    m_bModified = false;
    m_aEntries.clear();
}

Reference<registry::XSimpleRegistry> createSimpleRegistry()
{
    return Reference<registry::XSimpleRegistry>(new SimpleRegistry);
}

Reference<registry::XSimpleRegistry> createMemoryRegistry()
{
    return SimpleRegistry::createInMemory();
}

} // namespace com::kel::vona

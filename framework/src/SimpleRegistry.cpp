// The simple registry: keys in memory, persisted in a text file.
#include "SimpleRegistry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "RegistryKey.hpp"
#include <vona/Path.hpp>
#include <vona/Registry.hpp>
#include <vona/TextConversion.hpp>

namespace com::kel::vona {

namespace {

[[noreturn]] void fail(const String& rWhat) { throw registry::InvalidRegistryException(rWhat); }

// A plain path, or a file URI whose %XX escapes stand for bytes. File names
// are UTF-8 whatever the locale; undecodable bytes come as private-use code
// points (see TextConversion.hpp) and go back as the same bytes.
std::string urlToPath(const String& rURL)
{
    if (!rURL.starts_with(FILE_SCHEME))
        return stringToPath(rURL, VONA_TEXTENCODING_UTF8);
    std::optional<std::string> aPath = fileUriToPath(rURL);
    if (!aPath)
        fail(rURL + u" does not name a local file");
    return *aPath;
}

// What every key below rKey begins with; in the ordered map they follow one
// another from the first key not less than it.
String childPrefix(const String& rKey) { return rKey == u"/" ? rKey : rKey + u'/'; }

// True only for paths longer than the prefix, so the root isn't counted as lying below itself.
bool hasPrefix(const String& rPath, const String& rPrefix)
{
    return rPath.size() > rPrefix.size() && rPath.compare(0, rPrefix.size(), rPrefix) == 0;
}

} // namespace

// The path stays empty, which tells closeOpened not to write and destroy not to delete a file. The
// generation is set as open would set it on first use.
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
    // Changes not yet saved are written here too. An exception leaving a destructor would end the
    // process.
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

// Saves and closes an earlier opening first. If that save fails, the earlier opening stays as it
// was; if a later step fails, the registry is left closed.
void SimpleRegistry::open(const String& rURL, bool bReadOnly, bool bCreate)
{
    Guard aGuard(m_aMutex);
    closeOpened();
    std::string aPath = urlToPath(rURL);
    if (aPath.empty())
        fail(u"no registry file given");
    struct stat aStatus { };
    // Filled apart from the members, which are set only after reading or creating has succeeded.
    RegistryEntries aEntries;
    if (::stat(aPath.c_str(), &aStatus) == 0) {
        aEntries = readRegistryFile(aPath);
    } else if (!bCreate) {
        fail(u"registry " + rURL + u" does not exist");
    } else {
        // With bCreate and bReadOnly both set, a missing file gives an empty registry and no file
        // is written.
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
    // Makes keys handed out by earlier openings stale, even if the same file was opened again.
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

// Discards unsaved changes and deletes the file. With m_bOpen cleared, a later close or the
// destructor writes nothing back.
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

// Goes by path and generation alone, so a key object whose key was deleted becomes valid again if
// the same path is created anew in the same opening.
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
    // checkKey has found the key under the same lock, so at() doesn't throw.
    const RegistryEntry& rEntry = m_aEntries.at(rKey);
    // rValue is left alone when the key has no value.
    if (rEntry.bHasValue)
        rValue = rEntry.aValue;
    return rEntry.bHasValue;
}

void SimpleRegistry::setValue(Int32 nGeneration, const String& rKey, const String& rValue)
{
    Guard aGuard(m_aMutex);
    // Checked before writability, so a stale key is reported as such even in a read-only registry.
    checkKey(nGeneration, rKey);
    checkWritable();
    RegistryEntry& rEntry = m_aEntries.at(rKey);
    rEntry.bHasValue = true;
    rEntry.aValue = rValue;
    // The change is in memory; the file is written when the registry is closed, reopened or
    // destroyed as an object.
    m_bModified = true;
}

void SimpleRegistry::createPath(Int32 nGeneration, const String& rKey, const String& rPath)
{
    Guard aGuard(m_aMutex);
    checkKey(nGeneration, rKey);
    // Comes before the writable check, so creating a key that exists succeeds in a read-only
    // registry too.
    if (m_aEntries.count(rPath))
        return;
    checkWritable();
    // rKey and the keys above it exist, so the search starts behind it: for "/a" and "/a/b/c" it
    // begins at index 3, finds the slash at 4 and enters "/a/b". This keeps the rule that a key's
    // parents are present.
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
    // The key is erased apart from those below it, because others can sort between them: "/a-b"
    // comes after "/a" but before "/a/b".
    m_aEntries.erase(aKey);
    String aPrefix = childPrefix(rPath);
    auto aFirst = m_aEntries.lower_bound(aPrefix);
    auto aLast = aFirst;
    // Keys with the common prefix lie next to one another, so the first one without it ends the
    // range.
    while (aLast != m_aEntries.end() && hasPrefix(aLast->first, aPrefix))
        ++aLast;
    m_aEntries.erase(aFirst, aLast);
    m_bModified = true;
    return true;
}

// Returns full paths in map order. It walks through all keys below rKey and keeps those with no
// further slash: for "/a", "/a/b" is kept and "/a/b/c" passed over.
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

// The caller must hold the mutex and keep it for the work that relies on the check. The opening is
// tested first, since a closed registry has no entries and would report the key as deleted.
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

// Callers hold the mutex, apart from the destructor. The file is written before any member
// changes, so if that throws, the registry is still open and modified and close can be tried
// again. A registry in memory just loses its keys.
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

// The registry starts out closed; getRootKey throws until open has succeeded.
Reference<registry::XSimpleRegistry> createSimpleRegistry()
{
    return Reference<registry::XSimpleRegistry>(new SimpleRegistry);
}

Reference<registry::XSimpleRegistry> createMemoryRegistry()
{
    return SimpleRegistry::createInMemory();
}

} // namespace com::kel::vona

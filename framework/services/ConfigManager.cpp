// The configuration manager: the user's settings file as a registry, and variable substitution.
#include "ConfigManager.hpp"

#include "SettingsTree.hpp"

#include <vona/BoundedReader.hpp>
#include <vona/FileReplacement.hpp>
#include <vona/Path.hpp>
#include <vona/Registry.hpp>
#include <vona/Security.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>
#include <vona/UserPaths.hpp>

#include <cerrno>
#include <unistd.h>

namespace com::kel::vona::config {

using registry::InvalidRegistryException;
using registry::InvalidValueException;
using registry::XRegistryKey;

namespace {

// A settings file is a few kilobytes that a person wrote.
constexpr std::size_t nMaxSettingsBytes = std::size_t(4) << 20;

// Copies the tree depth first, making each key before the keys below it. A node without a value
// still becomes a key but gets no setStringValue, so readKeys can later tell it from a key whose
// value is an empty text. The recursion goes as deep as the tree; load() calls this only after
// parse() has accepted the nesting.
void fillKeys(const SettingsTree::Node& rNode, const Reference<XRegistryKey>& xKey)
{
    for (const auto& [rName, pChild] : rNode.aChildren) {
        Reference<XRegistryKey> xChild = xKey->createKey(rName);
        if (pChild->aValue)
            xChild->setStringValue(*pChild->aValue);
        fillKeys(*pChild, xChild);
    }
}

// Always throws, so readKeys relies on nothing after a call to it being reached.
void refuseDepth(const String& rPath)
{
    throw InvalidValueException(u"the settings file cannot hold the key " + rPath
        + u": it is nested too deeply or its path is too long");
}

// The keys below xKey, whose section path has nParts parts and nBytes bytes, as a tree;
// refuses what the file cannot hold.
void readKeys(const Reference<XRegistryKey>& xKey, SettingsTree::Node& rNode, std::size_t nParts,
    std::size_t nBytes)
{
    for (const Reference<XRegistryKey>& xChild : xKey->openKeys()) {
        const String aPath = xChild->getKeyName();
        const String aName = basenameOf(aPath);
        if (!SettingsTree::isStorableName(aName))
            throw InvalidValueException(u"the settings file cannot hold the key name " + aName);
        // A key with a value goes into its parent's section; one with keys below it, or
        // without a value, needs a section of its own.
        if (nParts > SettingsTree::s_nMaxHeaderParts)
            refuseDepth(aPath);
        // Counts the section path in UTF-8 bytes, with one byte for the separator except at the
        // top level. For "a" with "bc" below it: 0 + 0 + 1 = 1 for "a", then 1 + 1 + 2 = 4 for
        // "bc".
        const std::size_t nChildBytes = nBytes + (nParts ? 1 : 0) + toUtf8(aName).size();
        auto& rChild = rNode.aChildren[aName];
        rChild = std::make_unique<SettingsTree::Node>();
        if (xChild->hasValue())
            rChild->aValue = xChild->getStringValue();
        // The recursion comes before the next check, which has to know whether the child got keys
        // of its own. The nParts check above ends it: no key is accepted below a path longer than
        // s_nMaxHeaderParts.
        readKeys(xChild, *rChild, nParts + 1, nChildBytes);
        if ((!rChild->aChildren.empty() || !rChild->aValue)
            && (nParts + 1 > SettingsTree::s_nMaxHeaderParts
                || nChildBytes > SettingsTree::s_nMaxHeaderBytes))
            refuseDepth(aPath);
    }
}

// What went wrong reading the settings file, for its error message.
String readError(int nError)
{
    if (nError == EINVAL)
        return u"it is not a regular file";
    // The shift turns the limit back into whole mebibytes: (4 << 20) >> 20 gives "4".
    if (nError == EFBIG)
        return u"it is larger than " + fromUtf8(std::to_string(nMaxSettingsBytes >> 20)) + u" MiB";
    return fromUtf8(systemErrorText(nError));
}

} // namespace

// Opens the default file writable and lets it be missing. Any other read error, or a section that
// parse() refuses, leaves the constructor as an InvalidRegistryException.
ConfigManager::ConfigManager() { load(defaultSettingsPath(), false, true); }

ConfigManager::~ConfigManager() = default;

std::string ConfigManager::defaultSettingsPath()
{
    // Without a home folder the settings are the file system root's, as its trash is.
    return joinPath(UserPaths::configHome().value_or("/.config"), "vona/settings");
}

Any ConfigManager::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<registry::XSimpleRegistry*>(this),
        static_cast<frame::XConfigManager*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

String ConfigManager::getURL()
{
    Guard aGuard(m_aMutex);
    return pathToString(m_aPath);
}

void ConfigManager::open(const String& rURL, bool bReadOnly, bool bCreate)
{
    Guard aGuard(m_aMutex);
    // Saving comes first, so that opening the same file again reads the changes just made. If the
    // save throws, the old settings stay open with their changes. After close() or destroy() there
    // are no keys and nothing to save.
    if (m_xKeys.is())
        save();
    load(stringToPath(identifierPath(rURL).value_or(rURL)), bReadOnly, bCreate);
}

bool ConfigManager::isValid()
{
    Guard aGuard(m_aMutex);
    return m_xKeys.is();
}

void ConfigManager::close()
{
    Guard aGuard(m_aMutex);
    if (!m_xKeys.is())
        throw InvalidRegistryException(u"the settings are not open");
    // A failed save throws before the keys are dropped, so the registry stays open and close() can
    // be called again.
    save();
    m_xKeys->close();
    m_xKeys.clear();
}

void ConfigManager::destroy()
{
    Guard aGuard(m_aMutex);
    if (!m_xKeys.is())
        throw InvalidRegistryException(u"the settings are not open");
    // A file that does not exist counts as removed, as when the settings were never saved. Changes
    // not yet written are dropped with the keys; on any other error the registry stays open.
    if (::unlink(m_aPath.c_str()) != 0 && errno != ENOENT)
        throw InvalidRegistryException(u"cannot remove " + pathToString(m_aPath));
    m_xKeys->close();
    m_xKeys.clear();
}

Reference<XRegistryKey> ConfigManager::getRootKey()
{
    Guard aGuard(m_aMutex);
    if (!m_xKeys.is())
        throw InvalidRegistryException(u"the settings are not open");
    return m_xKeys->getRootKey();
}

bool ConfigManager::isReadOnly()
{
    Guard aGuard(m_aMutex);
    return m_bReadOnly;
}

String ConfigManager::substituteVariables(const String& rText)
{
    String aUser;
    // The result is not needed: without an account aUser stays empty, and $(user) is replaced by
    // nothing.
    getUserName(aUser);
    const std::pair<String, String> aVariables[] = {
        { u"$(home)", pathToString(UserPaths::home().value_or("/")) },
        { u"$(user)", aUser },
        { u"$(temp)", pathToString(UserPaths::temporaryDir()) },
    };
    String aResult;
    std::size_t nPos = 0;
    // One pass from left to right. With /tmp as the temporary folder, "$(temp)/a" matches at 0,
    // nPos moves on by 7 and "/a" is copied, giving "/tmp/a". Inserted values are not searched
    // again, so a "$(user)" inside a path stays as it is, and so does an unknown name such as
    // "$(x)".
    while (nPos < rText.size()) {
        bool bReplaced = false;
        for (const auto& [rName, rValue] : aVariables) {
            if (rText.compare(nPos, rName.size(), rName) == 0) {
                aResult += rValue;
                nPos += rName.size();
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            aResult += rText[nPos++];
    }
    return aResult;
}

void ConfigManager::onLastRelease()
{
    Guard aGuard(m_aMutex);
    if (!m_xKeys.is())
        return;
    try {
        save();
    } catch (const lang::Exception&) {
        // Nobody is left to tell; the file keeps its last saved state.
    }
}

// Works on locals until everything has been read and parsed; the members change only at the end,
// so when open() fails here the previous settings remain in place.
void ConfigManager::load(const std::string& rPath, bool bReadOnly, bool bCreate)
{
    std::string aText;
    int nError = BoundedReader::read(rPath, aText, nMaxSettingsBytes, BoundedReader::Links::Follow);
    // With bCreate a missing file passes as an empty text. No file is made here; the first save()
    // with changed keys does that.
    if (nError && !(nError == ENOENT && bCreate))
        throw InvalidRegistryException(
            u"cannot read the settings file " + pathToString(rPath) + u": " + readError(nError));
    SettingsTree aTree;
    if (const std::size_t nLine = aTree.parse(aText))
        throw InvalidRegistryException(u"cannot read the settings file " + pathToString(rPath)
            + u": the section at line " + fromUtf8(std::to_string(nLine))
            + u" is nested too deeply or its path is too long");
    Reference<registry::XSimpleRegistry> xKeys = createMemoryRegistry();
    fillKeys(aTree.root(), xKeys->getRootKey());
    m_xKeys = xKeys;
    m_aPath = rPath;
    m_bReadOnly = bReadOnly;
    // Keeps the tree's own serialization, not the text read, because save() compares it with
    // another serialization. A file merely laid out differently is thus not rewritten.
    m_aSavedText = aTree.serialize();
}

std::string ConfigManager::currentText()
{
    SettingsTree aTree;
    readKeys(m_xKeys->getRootKey(), aTree.root(), 0, 0);
    return aTree.serialize();
}

// Needs m_xKeys to be set, as currentText() reads from it; the callers check that and hold the
// mutex. For read-only settings it returns without an error, and changes to the keys never reach
// the file.
void ConfigManager::save()
{
    if (m_bReadOnly)
        return;
    std::string aText = currentText();
    if (aText == m_aSavedText)
        return;
    // The folder must exist first, since the new file is written beside the old one. Folders and
    // files made here are open to their owner only.
    if (makeDirectories(dirnameOf(m_aPath), 0700) != 0 || replaceFile(m_aPath, aText, 0600) != 0)
        throw InvalidRegistryException(u"cannot write the settings file " + pathToString(m_aPath));
    // Set only after the write succeeded, so that a failed save is tried again the next time.
    m_aSavedText = aText;
}

} // namespace com::kel::vona::config

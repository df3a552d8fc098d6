#include "TrashCanContent.hpp"

#include "ContentIdentifier.hpp"
#include "FileReplacement.hpp"
#include "SystemPaths.hpp"

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/io.hpp>
#include <com/kel/vona/registry.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace com::kel::vona::ucb {

namespace {

// Serialises writers of one index across processes; the process-wide mutex does it within one.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& rDirectory)
        : m_nFd(::open(rDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_nFd >= 0)
            ::flock(m_nFd, LOCK_EX);
    }
    ~DirectoryLock()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int m_nFd;
};

Mutex& indexMutex()
{
    static Mutex aMutex;
    return aMutex;
}

std::string escapeIndexPath(const std::string& rPath)
{
    std::string aOut;
    for (char c : rPath) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            const char* pHex = "0123456789ABCDEF";
            aOut += '%';
            aOut += pHex[(unsigned char)c >> 4];
            aOut += pHex[(unsigned char)c & 15];
        } else {
            aOut += c;
        }
    }
    return aOut;
}

std::string formatUtc(std::time_t nTime)
{
    struct tm aTime;
    char aText[32];
    ::gmtime_r(&nTime, &aTime);
    std::strftime(aText, sizeof aText, "%Y-%m-%dT%H:%M:%SZ", &aTime);
    return aText;
}

String configuredTrashDirectory(const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    if (!xServiceManager.is())
        return {};
    Reference<lang::XInterface> xConfig
        = xServiceManager->createInstance(u"com.kel.vona.config.SpecialConfigManager");
    Reference<registry::XSimpleRegistry> xRegistry(xConfig, Query);
    Reference<frame::XConfigManager> xVariables(xConfig, Query);
    if (!xRegistry.is() || !xVariables.is())
        return {};
    Reference<registry::XRegistryKey> xKey = xRegistry->getRootKey();
    for (const char16_t* pName : { u"Directories", u"Trash-Dir" }) {
        if (!xKey.is())
            return {};
        xKey = xKey->openKey(pName);
    }
    if (!xKey.is() || !xKey->hasValue())
        return {};
    return xVariables->substituteVariables(xKey->getStringValue());
}

} // namespace

std::string TrashCanContent::locateTrashDirectory(
    const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    String aConfigured = configuredTrashDirectory(xServiceManager);
    if (!aConfigured.empty())
        return normalizePath(stringToPath(aConfigured) + "/fsys-trash");
    return normalizePath(homeDirectory() + "/.qv-fsys-trash");
}

TrashCanContent::TrashCanContent(std::string aTrashDirectory)
    : m_aTrashDirectory(std::move(aTrashDirectory))
    , m_pClock([] { return std::time(nullptr); })
{
}

Any TrashCanContent::queryInterface(const Type& rType)
{
    Any aAnswer
        = queryInterfaces(rType, static_cast<XContent*>(this), static_cast<XTrashCan*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<XContentIdentifier> TrashCanContent::getIdentifier()
{
    return Reference<XContentIdentifier>(new ContentIdentifier(SCHEME, u"/"));
}

String TrashCanContent::getContentType() { return u"application/vnd.kel.tamberlink.trashcan"; }

void TrashCanContent::addContentEventListener(const Reference<XContentEventListener>& xListener)
{
    if (!xListener.is())
        return;
    Guard aGuard(m_aMutex);
    m_aListeners.push_back(xListener);
}

void TrashCanContent::removeContentEventListener(const Reference<XContentEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    std::erase_if(
        m_aListeners, [&](const Reference<XContentEventListener>& x) { return x == xListener; });
}

void TrashCanContent::trashContent(const Reference<XPropertyTaskProcessor>& Properties,
    const Reference<XContentIdentifier>& Identifier)
{
    String aURL = Identifier.is() ? Identifier->getContentIdentifier() : String();
    if (!aURL.starts_with(u"file:///"))
        throw lang::IllegalArgumentException(u"the trash takes only file:// identifiers");
    appendToIndex(stringToPath(aURL.substr(7)));

    ContentEvent aEvent;
    aEvent.Source = Reference<lang::XInterface>(static_cast<XContent*>(this));
    aEvent.Action = ContentAction::INSERTED;
    aEvent.Content = Reference<XContent>(Properties, Query);
    aEvent.Id = Identifier;
    std::vector<Reference<XContentEventListener>> aListeners;
    {
        Guard aGuard(m_aMutex);
        aListeners = m_aListeners;
    }
    for (const auto& xListener : aListeners)
        xListener->contentEvent(aEvent);
}

void TrashCanContent::appendToIndex(const std::string& rTrashPath)
{
    Guard aGuard(indexMutex());
    if (int nError = makeDirectories(m_aTrashDirectory, 0700))
        throw io::IOException(u"cannot make the trash directory " + pathToString(m_aTrashDirectory)
            + u": error " + fromAscii(std::to_string(nError)));
    DirectoryLock aLock(m_aTrashDirectory);
    std::string aIndexPath = m_aTrashDirectory + "/" + INDEX_NAME;
    std::string aIndex;
    int nError = readWholeFile(aIndexPath, aIndex);
    // An index that exists but cannot be read must not be replaced by a shorter one.
    if (nError && nError != ENOENT)
        throw io::IOException(u"cannot read the trash index " + pathToString(aIndexPath));
    if (!aIndex.empty() && aIndex.back() != '\n')
        aIndex += '\n';
    aIndex += formatUtc(m_pClock()) + "\t" + escapeIndexPath(rTrashPath) + "\n";
    if (replaceFile(aIndexPath, aIndex, 0600) != 0)
        throw io::IOException(u"cannot write the trash index " + pathToString(aIndexPath));
}

} // namespace com::kel::vona::ucb

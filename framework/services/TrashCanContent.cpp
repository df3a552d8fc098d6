#include "TrashCanContent.hpp"

#include "ContentIdentifier.hpp"
#include "FileReplacement.hpp"
#include "SystemPaths.hpp"

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/io.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/LineReader.hpp>
#include <vona/Path.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The reverse of escapeIndexPath; a "%" without two hex digits stands for itself.
std::string unescapeIndexPath(const std::string& rText)
{
    std::string aOut;
    for (std::size_t i = 0; i < rText.size(); ++i) {
        int nHigh = i + 2 < rText.size() ? hexDigit(rText[i + 1]) : -1;
        int nLow = nHigh >= 0 ? hexDigit(rText[i + 2]) : -1;
        if (rText[i] == '%' && nLow >= 0) {
            aOut += char(nHigh * 16 + nLow);
            i += 2;
        } else {
            aOut += rText[i];
        }
    }
    return aOut;
}

// "2026-12-20T22:15:09Z" as local time; false for a line that is not one of ours.
bool parseUtc(const std::string& rText, util::DateTime& rDate)
{
    struct tm aTime { };
    const char* pEnd = ::strptime(rText.c_str(), "%Y-%m-%dT%H:%M:%SZ", &aTime);
    if (!pEnd || *pEnd)
        return false;
    std::time_t nTime = ::timegm(&aTime);
    ::localtime_r(&nTime, &aTime);
    rDate = util::DateTime { 0, UInt16(aTime.tm_sec), UInt16(aTime.tm_min), UInt16(aTime.tm_hour),
        UInt16(aTime.tm_mday), UInt16(aTime.tm_mon + 1), UInt16(aTime.tm_year + 1900) };
    return true;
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
    const std::optional<String> aPath
        = identifierPath(Identifier.is() ? Identifier->getContentIdentifier() : String());
    if (!aPath || !aPath->starts_with(u'/'))
        throw lang::IllegalArgumentException(u"the trash takes only file:// identifiers");
    appendToIndex(stringToPath(*aPath));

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

Sequence<TrashedContent> TrashCanContent::getTrashedContents()
{
    std::string aIndex;
    {
        Guard aGuard(indexMutex());
        int nError = readWholeFile(m_aTrashDirectory + "/" + INDEX_NAME, aIndex);
        if (nError && nError != ENOENT)
            throw io::IOException(
                u"cannot read the trash index in " + pathToString(m_aTrashDirectory));
    }
    std::vector<TrashedContent> aItems;
    std::string aLine;
    for (LineReader aLines(aIndex); aLines.next(aLine);) {
        std::size_t nTab = aLine.find('\t');
        TrashedContent aItem;
        if (nTab == std::string::npos || !parseUtc(aLine.substr(0, nTab), aItem.DeletionDate))
            continue;
        std::string aTrashPath = unescapeIndexPath(aLine.substr(nTab + 1));
        struct stat aStatus;
        // Restored or deleted for good: no longer in the trash.
        if (aTrashPath.rfind(m_aTrashDirectory + "/", 0) != 0
            || ::lstat(aTrashPath.c_str(), &aStatus) != 0)
            continue;
        aItem.TrashURL = fileIdentifier(pathToString(aTrashPath));
        aItem.OriginalURL
            = fileIdentifier(pathToString(aTrashPath.substr(m_aTrashDirectory.size())));
        std::erase_if(
            aItems, [&](const TrashedContent& rOld) { return rOld.TrashURL == aItem.TrashURL; });
        aItems.push_back(aItem);
    }
    return Sequence<TrashedContent>(std::move(aItems));
}

} // namespace com::kel::vona::ucb

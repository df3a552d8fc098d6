// The bookmark kind: a URL file's keys as properties and its URL as "targetURL".
#include "kinds/DesktopURLContent.hpp"

#include "component/DesktopTrace.hpp"
#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKindLists.hpp"
#include "kinds/DesktopIndirections.hpp"

#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>
#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>
#include <vona/Thread.hpp>

#include <exception>

namespace com::kel::vona::hierarchy {

namespace {

// Serves a bookmark file's keys as properties from a list held in memory. Reading the file notes
// its lstat data; getting or setting a key compares that with the disk first and reads again on a
// difference. Changed keys stay in memory until disposal or destruction, which write them back
// only if the file still matches what was read; createAsChild writes the list at once. readFile,
// rereadIfChanged and updatePropsSequence take no lock and rely on the caller holding the
// content's mutex.
const std::string aURLKind = "url";

// Handles from here on name the keys of the file.
constexpr Int32 nFirstKeyHandle = 128;
constexpr Int16 nBound = 2;
// Bookmark files are a few lines; anything larger is not one.
constexpr Int64 nMaxFileSize = 1 << 20;

// Device and inode tell a replaced file, size and time a rewritten one. A new file renamed over
// the old one has another inode even if both are 120 bytes long.
bool sameFile(const struct stat& rFirst, const struct stat& rSecond)
{
    return rFirst.st_dev == rSecond.st_dev && rFirst.st_ino == rSecond.st_ino
        && rFirst.st_size == rSecond.st_size && rFirst.st_mtim.tv_sec == rSecond.st_mtim.tv_sec
        && rFirst.st_mtim.tv_nsec == rSecond.st_mtim.tv_nsec;
}

// lstat does not follow links, so a symbolic link is no regular file here, whatever it points to.
// rStat means something only after a true answer.
bool statusOf(const std::string& rSystemPath, struct stat& rStat)
{
    return ::lstat(rSystemPath.c_str(), &rStat) == 0 && S_ISREG(rStat.st_mode);
}

bool sameTime(const struct timespec& rFirst, const struct timespec& rSecond)
{
    return rFirst.tv_sec == rSecond.tv_sec && rFirst.tv_nsec == rSecond.tv_nsec;
}

} // namespace

DesktopURLContent::DesktopURLContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    FirstTexts&& rTexts)
    : DesktopFileContent(rPath, xConnector, rStat, std::move(rTexts))
{
    // Without a connector nothing is read: the list stays empty and getPropertyList falls back to
    // the kind's static list.
    if (!xConnector.is())
        return;
    Guard aGuard(m_aMutex);
    readFile();
    updatePropsSequence();
}

DesktopURLContent::~DesktopURLContent()
{
    // Saves the keys of a content that was not disposed; after a disposal that saved, the list is
    // already empty.
    if (!m_bSavedOnDispose)
        saveIfModified();
}

void DesktopURLContent::initStatics()
{
    DesktopFileContent::initStatics();
    DesktopKindLists::registerOnce(aURLKind, "file", { { nTargetURL, nBound } }, {});
}

const Sequence<ucb::CommandInfo>& DesktopURLContent::getCommandList() const
{
    initStatics();
    return ProviderContext::getStaticCommandInfoList(aURLKind);
}

const Sequence<beans::Property>& DesktopURLContent::getPropertyList() const
{
    initStatics();
    // The list is replaced when the file is read again, perhaps on another
    // thread; the caller gets a copy of its own that stays as it is.
    VONA_STATIC_TLS thread_local Sequence<beans::Property> t_aCopy;
    Guard aGuard(m_aMutex);
    // One copy serves all bookmarks on the thread, so the returned reference shows this list only
    // until the thread asks any bookmark again.
    t_aCopy = m_aPropertyList.empty() ? ProviderContext::getStaticPropertyList(aURLKind)
                                      : m_aPropertyList;
    return t_aCopy;
}

void DesktopURLContent::updatePropsSequence()
{
    initStatics();
    // A copy, so that this file's keys do not get into the list shared by the whole kind.
    Sequence<beans::Property> aProperties = ProviderContext::getStaticPropertyList(aURLKind);
    for (const String& rKey : m_aSectionList.getAllKeys()) {
        ProviderContext::addPropertyToMap(rKey, -1);
        aProperties.push_back(beans::Property { rKey, -1, Type(), nBound });
    }
    m_aPropertyList = aProperties;
}

void DesktopURLContent::readFile()
{
    m_bRead = false;
    m_aSectionList = SectionList();
    const std::string aSystemPath = getSystemPath();
    struct stat aBefore;
    if (!statusOf(aSystemPath, aBefore) || aBefore.st_size > nMaxFileSize)
        return;
    // The stream opens without blocking, so a pipe named *.url cannot stall us.
    auto* pFile = new FileInStream(aSystemPath);
    const Reference<io::XInputStream> xFile(pFile);
    // Checked again on the open stream, since the path may have come to name another file after
    // the lstat.
    if (!pFile->isOpen() || !pFile->isRegularFile() || pFile->getSizeAtOpen() > nMaxFileSize)
        return;
    try {
        m_aSectionList.read(xFile);
    } catch (const lang::Exception& rError) {
        desktopTrace("cannot read %s: %s\n", aSystemPath.c_str(), rError.what());
        // A failed read may leave some keys behind; they must not pass for the file's contents.
        m_aSectionList = SectionList();
        return;
    }
    m_bRead = true;
    // The status from before the read: a write that came during it makes the next comparison
    // differ, and the file is read again.
    m_aReadStat = aBefore;
}

bool DesktopURLContent::rereadIfChanged()
{
    struct stat aNow { };
    const bool bRegular = statusOf(getSystemPath(), aNow);
    // A file that has gone is handled once: false against m_bRead true empties the list, then
    // false against false leaves it alone. Keys set while there is no file therefore survive. A
    // regular file that was not read, such as one over the size limit, is tried again at each
    // call.
    if (bRegular == m_bRead && (!bRegular || sameFile(aNow, m_aReadStat)))
        return false;
    readFile();
    updatePropsSequence();
    return true;
}

void DesktopURLContent::saveIfModified() noexcept
{
    try {
        Guard aGuard(m_aMutex);
        // An unread file's list does not hold its contents, so writing it would replace them.
        if (!m_bRead || !m_aSectionList.isModified())
            return;
        const std::string aSystemPath = getSystemPath();
        struct stat aNow;
        if (!statusOf(aSystemPath, aNow) || !sameFile(aNow, m_aReadStat)) {
            desktopTrace(
                "not saving %s: it was changed or removed meanwhile\n", aSystemPath.c_str());
            return;
        }
        auto* pFile = new FileOutStream(aSystemPath);
        const Reference<io::XOutputStream> xFile(pFile);
        if (pFile->isOpen())
            m_aSectionList.write(xFile);
    } catch (const std::exception& rError) {
        desktopTrace("cannot save a bookmark: %s\n", rError.what());
    }
}

void DesktopURLContent::doDispose()
{
    Guard aGuard(m_aMutex);
    if (!m_bSavedOnDispose && getConnector().is()) {
        // saveIfModified locks the mutex already held here, so that mutex has to be recursive. The
        // list is cleared only after the save.
        saveIfModified();
        m_aSectionList = SectionList();
        m_bRead = false;
        m_bSavedOnDispose = true;
    }
    DesktopFileContent::doDispose();
}

void DesktopURLContent::updateMembers()
{
    // To the nanosecond: a change within the second of the last look must show too.
    const struct timespec aBefore = getStat().st_mtim;
    DesktopFileContent::updateMembers();
    if (sameTime(getStat().st_mtim, aBefore))
        return;
    {
        Guard aGuard(m_aMutex);
        readFile();
        updatePropsSequence();
    }
    // The lock is released by now, so this method does not hold it while listeners are told.
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::EXCHANGED;
    aEvent.Content = Reference<ucb::XContent>(static_cast<ucb::XContent*>(this));
    aEvent.Id = getIdentifier();
    broadcastContentEvent(aEvent);
}

DesktopContent::propState DesktopURLContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask)
{
    if (nHandle < nFirstKeyHandle && nHandle != nTitle && nHandle != nTargetURL)
        return DesktopFileContent::getProperty(nHandle, rValue, pTask);
    const String aKey = nHandle == nTitle ? String(u"Title")
        : nHandle == nTargetURL           ? String(u"URL")
                                          : ProviderContext::mapProperty(nHandle);
    Guard aGuard(m_aMutex);
    rereadIfChanged();
    // A key the file lacks gives an empty string, still with propOk.
    rValue = Any(m_aSectionList.getValue(aKey));
    return propOk;
}

DesktopContent::propState DesktopURLContent::setProperty(
    Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask)
{
    if (nHandle < nFirstKeyHandle)
        return DesktopFileContent::setProperty(nHandle, rValue, pTask);
    String aValue;
    if (!rValue.get(aValue))
        return propWrongType;
    Guard aGuard(m_aMutex);
    rereadIfChanged();
    // Changes only the list. A key that is empty or contains "=", or a line break in key or value,
    // is refused and gives propFailed, as it could not be one line of the file.
    return m_aSectionList.setValue(ProviderContext::mapProperty(nHandle), aValue) ? propOk
                                                                                  : propFailed;
}

bool DesktopURLContent::createAsChild(const String& rParentPath)
{
    if (!DesktopFileContent::createAsChild(rParentPath))
        return false;
    Guard aGuard(m_aMutex);
    const std::string aSystemPath = getSystemPath();
    auto* pFile = new FileOutStream(aSystemPath);
    const Reference<io::XOutputStream> xFile(pFile);
    if (pFile->isOpen()) {
        m_aSectionList.write(xFile);
        // Taken after write has closed the stream, so that the file just written counts as the one
        // read and later changes can be saved over it.
        m_bRead = statusOf(aSystemPath, m_aReadStat);
    }
    updatePropsSequence();
    return true;
}

void DesktopURLContent::commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
    const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const
{
    DesktopContent::commandSearch(rInfo, pOrigin, xMatcher, pTask);
    if (!rInfo.FollowIndirections)
        return;
    String aURL;
    {
        // Held only to copy the URL; the target's search may take long and runs without it.
        Guard aGuard(m_aMutex);
        aURL = m_aSectionList.getValue(u"URL");
    }
    const std::optional<String> aPath = identifierPath(aURL);
    if (!aPath)
        return;
    const ContentEntry aFound = findDesktopContent(file_helper::normalizeFileName(*aPath));
    if (!aFound.is())
        return;
    // Bookmarks can point at each other, so the target is searched only on a first visit, and
    // aVisit lives until that search returns.
    const DesktopIndirections aVisit(aFound.pContent);
    if (aVisit.firstVisit())
        aFound.pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
}

// A bookmark is a file: open, update and synchronize deliver its bytes, and
// insert writes them (the keys are read again when next asked for, since the
// file is then no longer the one that was read).
void DesktopURLContent::executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    switch (rCommand.Handle) {
    case nCmdOpen:
    case nCmdUpdate:
    case nCmdSynchronize:
    case nCmdInsert:
        DesktopFileContent::executeCommand(rCommand, pTask);
        break;
    default:
        // Passes over DesktopFileContent: a command which that class handles, but which is not
        // listed above, does not reach it for a bookmark.
        DesktopContent::executeCommand(rCommand, pTask);
    }
}

} // namespace com::kel::vona::hierarchy

// The content base: registry, construction and lifetime, the refresh of the
// content's data, disposal and the listener lists.
#include "content/DesktopContent.hpp"

#include "component/DesktopTrace.hpp"
#include "component/DesktopVocabulary.hpp"
#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopIdentifier.hpp"
#include "content/DesktopKernelSource.hpp"
#include "content/DesktopKindLists.hpp"
#include "content/MimeTypeNumbers.hpp"

#include <filehelper/file_helper.hpp>

#include <cerrno>
#include <mutex>
#include <utility>

namespace com::kel::vona::hierarchy {

namespace {

std::time_t systemTime() { return std::time(nullptr); }

// The last component of a path, as far as a title may be read from it.
std::u16string_view nameIn(std::u16string_view aPath)
{
    return aPath.substr(SharedPath::nameStart(aPath));
}

// The connector's title and type of a path, in one entry per thread that
// keeps its room: a listing asks for every child, and no text of the answer
// needs a block of its own.
// The icons wait for the first icon property read: finding them indexes the
// icon themes, which a listing that shows no icon should not pay for.
constexpr Int32 nBothTexts = FileInfoFlags::TITLE | FileInfoFlags::MIMETYPE;

const DesktopEntry& askTexts(const Reference<XUnxDesktopConnector>& xConnector,
    std::u16string_view aPath, const struct stat* pStat, Int32 nTexts = nBothTexts)
{
    thread_local DesktopEntry aEntry;
    aEntry.filename.assign(aPath);
    aEntry.title.clear();
    aEntry.mimetype.clear();
    if (pStat)
        xConnector->getFileInfoWithStatus(aEntry, nTexts, *pStat);
    else
        xConnector->getFileInfo(aEntry, nTexts);
    return aEntry;
}

bool isNameIn(std::u16string_view aPath, const String& rTitle)
{
    return !rTitle.empty() && SharedPath::same(rTitle, nameIn(aPath));
}

} // namespace

std::atomic<DesktopContent::TimeSource> DesktopContent::s_pTimeSource { &systemTime };

DesktopContent::ContentEntry DesktopContent::findDesktopContent(const String& rPath)
{
    return ContentRegistry::find(file_helper::normalizeFileName(rPath));
}

std::time_t DesktopContent::currentTime() { return s_pTimeSource.load()(); }

void DesktopContent::setTimeSource(TimeSource pSource)
{
    s_pTimeSource.store(pSource ? pSource : &systemTime);
}

DesktopContent::Status::Status(const struct stat& rStat)
    : nDevice(rStat.st_dev)
    , nInode(rStat.st_ino)
    , nSize(rStat.st_size)
    , nModifiedSeconds(rStat.st_mtim.tv_sec)
    , nModifiedNanoseconds(std::int32_t(rStat.st_mtim.tv_nsec))
    , nMode(rStat.st_mode)
    , nOwner(rStat.st_uid)
    , nGroup(rStat.st_gid)
{
}

struct timespec DesktopContent::Status::modified() const
{
    struct timespec aModified { };
    aModified.tv_sec = std::time_t(nModifiedSeconds);
    aModified.tv_nsec = nModifiedNanoseconds;
    return aModified;
}

void DesktopContent::Status::setModified(const struct timespec& rModified)
{
    nModifiedSeconds = rModified.tv_sec;
    nModifiedNanoseconds = std::int32_t(rModified.tv_nsec);
}

struct stat DesktopContent::Status::toStat() const
{
    struct stat aStat { };
    aStat.st_dev = nDevice;
    aStat.st_ino = nInode;
    aStat.st_size = nSize;
    aStat.st_mtim = modified();
    aStat.st_mode = nMode;
    aStat.st_uid = nOwner;
    aStat.st_gid = nGroup;
    return aStat;
}

DesktopContent::FirstTexts DesktopContent::askFirstTexts(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat)
{
    FirstTexts aTexts;
    if (!xConnector.is() || rPath.empty() || rPath.view() == s_aTopNode)
        return aTexts;
    const DesktopEntry& rEntry = askTexts(xConnector, rPath.view(), &rStat);
    aTexts.bTitleIsName = isNameIn(rPath.view(), rEntry.title);
    if (!aTexts.bTitleIsName)
        aTexts.aTitle = rEntry.title;
    aTexts.nMimeType = MimeTypeNumbers::numberOf(rEntry.mimetype);
    return aTexts;
}

DesktopContent::FirstTexts DesktopContent::askFirstTitle(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rKind)
{
    FirstTexts aTexts;
    aTexts.bKindOnly = true;
    if (!xConnector.is())
        return aTexts;
    // The title needs no more than the type: whether a desktop entry's file is a plain file.
    const DesktopEntry& rEntry = askTexts(xConnector, rPath.view(), &rKind, FileInfoFlags::TITLE);
    aTexts.bTitleIsName = isNameIn(rPath.view(), rEntry.title);
    if (!aTexts.bTitleIsName)
        aTexts.aTitle = rEntry.title;
    return aTexts;
}

DesktopContent::DesktopContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    FirstTexts&& rTexts)
    : m_aPath(rPath)
    , m_aStat(rStat)
    , m_xConnector(xConnector)
    , m_nMimeType(rTexts.nMimeType)
    , m_bTitleIsName(rTexts.bTitleIsName)
    , m_bIdentified(!m_aPath.empty() && m_aPath.view() != s_aTopNode)
    , m_bStatusRead(!rTexts.bKindOnly)
    , m_bTypeAsked(!rTexts.bKindOnly)
    , m_aRefreshed(currentTime())
{
    keepTitle(std::move(rTexts.aTitle));
    settleRefreshMark();
}

DesktopContent::VocabularyHold::VocabularyHold() { DesktopVocabulary::holdForContent(); }

DesktopContent::VocabularyHold::~VocabularyHold() { DesktopVocabulary::releaseForContent(); }

void DesktopContent::enterIntoRegistry() { ContentRegistry::enter(getSharedPath(), this); }

DesktopContent::~DesktopContent()
{
    DesktopKernelSource::forget(this);
    ContentRegistry::remove(m_aPath, this);
    DesktopIdentifier::unlink(m_pIdentifier);
    delete madeOccasional();
}

void DesktopContent::moveContentsBelow(const String& rOldFolder, const String& rNewFolder)
{
    const std::size_t nOld = rOldFolder.size();
    for (const ContentEntry& rBelow : ContentRegistry::below(rOldFolder)) {
        DesktopContent* pContent = rBelow.pContent;
        const String aPath = pContent->getPath();
        // One that moved elsewhere since the registry was read stays there.
        if (aPath.size() <= nOld || aPath.compare(0, nOld, rOldFolder) != 0 || aPath[nOld] != u'/')
            continue;
        // The base's rename: a folder's own would walk the registry again for
        // what this walk moves anyway.
        pContent->DesktopContent::handleRenamed(
            rNewFolder + aPath.substr(nOld), pContent->getParent().pContent);
    }
}

void DesktopContent::fetchDesktopTexts()
{
    SharedPath aPath;
    Reference<XUnxDesktopConnector> xConnector;
    {
        std::lock_guard aGuard(m_aStateMutex);
        aPath = m_aPath;
        xConnector = m_xConnector;
    }
    if (!xConnector.is())
        return;
    const DesktopEntry& rEntry = askTexts(xConnector, aPath.view(), nullptr);
    const MimeTypeNumbers::Number nMimeType = MimeTypeNumbers::numberOf(rEntry.mimetype);
    std::lock_guard aGuard(m_aStateMutex);
    takeTitle(rEntry.title);
    m_nMimeType = nMimeType;
    m_bTypeAsked = true;
    if (Occasional* pOccasional = madeOccasional())
        pOccasional->aIcons.reset();
}

void DesktopContent::takeTitle(const String& rTitle)
{
    m_bTitleIsName = isNameIn(m_aPath.view(), rTitle);
    keepTitle(m_bTitleIsName ? String() : String(rTitle));
    settleRefreshMark();
}

void DesktopContent::keepTitle(String&& rTitle)
{
    // An empty title needs no occasional state made for it.
    if (!rTitle.empty() || madeOccasional())
        occasional().aTitle = std::move(rTitle);
}

String DesktopContent::titleText() const { return String(titleView()); }

std::u16string_view DesktopContent::titleView() const
{
    if (m_bTitleIsName)
        return nameIn(m_aPath.view());
    const Occasional* pOccasional = madeOccasional();
    return pOccasional ? std::u16string_view(pOccasional->aTitle) : std::u16string_view();
}

void DesktopContent::keepCreateError(Int32 nError)
{
    std::lock_guard aGuard(m_aStateMutex);
    if (nError != 0 || madeOccasional())
        occasional().nCreateError = nError;
}

Int32 DesktopContent::createError() const
{
    std::lock_guard aGuard(m_aStateMutex);
    const Occasional* pOccasional = madeOccasional();
    return pOccasional ? pOccasional->nCreateError : 0;
}

bool DesktopContent::hasKeptTitle() const
{
    const Occasional* pOccasional = madeOccasional();
    return pOccasional && !pOccasional->aTitle.empty();
}

bool DesktopContent::textsWanted() const
{
    return !m_aPath.empty() && !hasKeptTitle() && !m_bTitleIsName && m_aPath.view() != s_aTopNode;
}

// Nearly every update finds the interval not passed, of a content whose texts
// are not wanted, and leaves at once on a look at the stamp without the lock.
// A content whose texts are wanted asks the connector at every update: its
// stamp's mark is held set, so that no update passes it by, and its own mark
// waits with the occasional state until the texts come.
void DesktopContent::settleRefreshMark()
{
    Occasional* pOccasional = madeOccasional();
    const bool bWasWanted = pOccasional && pOccasional->aRefreshMark;
    if (textsWanted() == bWasWanted)
        return;
    if (bWasWanted) {
        m_aRefreshed.setMarked(*pOccasional->aRefreshMark);
        pOccasional->aRefreshMark.reset();
    } else {
        occasional().aRefreshMark = m_aRefreshed.marked();
        m_aRefreshed.markDue();
    }
}

bool DesktopContent::refreshDue(std::time_t nNow) const
{
    const Occasional* pOccasional = madeOccasional();
    if (pOccasional && pOccasional->aRefreshMark)
        return *pOccasional->aRefreshMark || m_aRefreshed.passed(nNow);
    return m_aRefreshed.due(nNow);
}

void DesktopContent::noteRefreshed(std::time_t nNow)
{
    Occasional* pOccasional = madeOccasional();
    const bool bWanted = pOccasional && pOccasional->aRefreshMark;
    if (bWanted)
        pOccasional->aRefreshMark = false;
    m_aRefreshed.refreshed(nNow, bWanted);
}

void DesktopContent::markRefreshDue()
{
    Occasional* pOccasional = madeOccasional();
    if (pOccasional && pOccasional->aRefreshMark)
        pOccasional->aRefreshMark = true;
    else
        m_aRefreshed.markDue();
}

void DesktopContent::fetchIcons()
{
    DesktopEntry aEntry;
    Reference<XUnxDesktopConnector> xConnector;
    {
        std::lock_guard aGuard(m_aStateMutex);
        if (const Occasional* pOccasional = madeOccasional(); pOccasional && pOccasional->aIcons)
            return;
        aEntry.filename = m_aPath.str();
        xConnector = m_xConnector;
    }
    if (xConnector.is())
        xConnector->getFileInfo(aEntry, FileInfoFlags::ICONS);
    IconFiles aIcons { std::move(aEntry.iconfile), std::move(aEntry.smalliconfile) };
    std::lock_guard aGuard(m_aStateMutex);
    occasional().aIcons = std::move(aIcons);
}

void DesktopContent::adoptNewPath(
    const String& rPath, const struct stat& rStat, const DesktopEntry& rTexts)
{
    const SharedPath aPath(rPath);
    const MimeTypeNumbers::Number nMimeType = MimeTypeNumbers::numberOf(rTexts.mimetype);
    IconFiles aIcons { rTexts.iconfile, rTexts.smalliconfile };
    std::lock_guard aGuard(m_aStateMutex);
    m_aPath = aPath;
    m_aStat = Status(rStat);
    m_bStatusRead = true;
    takeTitle(rTexts.title);
    m_nMimeType = nMimeType;
    m_bTypeAsked = true;
    occasional().aIcons = std::move(aIcons);
    DesktopIdentifier::unlink(m_pIdentifier);
    m_bIdentified = true;
}

void DesktopContent::updateMembers()
{
    if (!m_aRefreshed.dueBy(currentTime))
        return;
    SharedPath aPath;
    bool bAskConnector = false;
    bool bRefresh = false;
    {
        std::lock_guard aGuard(m_aStateMutex);
        if (!m_bIdentified || m_aPath.empty())
            return;
        bAskConnector = textsWanted();
        std::time_t nNow = currentTime();
        if (refreshDue(nNow)) {
            noteRefreshed(nNow);
            bRefresh = true;
        }
        // A count more on the path's text: converted outside the lock, and not copied first.
        if (bRefresh)
            aPath = m_aPath;
    }
    if (bAskConnector)
        fetchDesktopTexts();
    if (!bRefresh)
        return;
    struct stat aStat;
    if (::lstat(ProviderContext::convertFilename(aPath.view()).c_str(), &aStat) == 0) {
        setStat(aStat);
        m_bReportedDeleted.store(false); // there again: its next vanishing is news
    } else if ((errno == ENOENT || errno == ENOTDIR) && !m_bReportedDeleted.exchange(true)) {
        handleDeleted();
    }
    // Any other failure (no permission on a parent, too many links...) says
    // nothing about the path being gone: keep the old status.
}

Any DesktopContent::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContent*>(this),
        static_cast<ucb::XCommandTaskProcessor*>(this),
        static_cast<ucb::XPropertyTaskProcessor*>(this), static_cast<ucb::XCommandInfo*>(this),
        static_cast<beans::XPropertySetInfo*>(this), static_cast<XContentHierarchy*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DesktopContent::acquire() noexcept { WeakObject::acquire(); }

void DesktopContent::release() noexcept { WeakObject::release(); }

void DesktopContent::onLastRelease()
{
    // Runs inside release(), which cannot pass an exception on: a failing
    // disposal listener must not end the process.
    try {
        dispose();
    } catch (const std::exception& rError) {
        desktopTrace("dispose of a released content failed: %s\n", rError.what());
    }
}

void DesktopContent::dispose()
{
    Guard aGuard(m_aMutex);
    doDispose();
    DesktopKernelSource::forget(this);
    Listeners* pListeners = madeListeners();
    if (!pListeners)
        return;
    lang::EventObject aEvent;
    aEvent.Source = getInterface();
    std::list<Reference<lang::XEventListener>>& rListeners = pListeners->aEvent;
    while (!rListeners.empty()) {
        Reference<lang::XEventListener> xListener = rListeners.front();
        xListener->disposing(aEvent);
        // The listener may have removed itself (or others) meanwhile: drop its
        // own entry, never one that has not been told yet.
        for (auto aIt = rListeners.begin(); aIt != rListeners.end(); ++aIt) {
            if (aIt->get() == xListener.get()) {
                rListeners.erase(aIt);
                break;
            }
        }
    }
}

void DesktopContent::doDispose()
{
    setParent(nullptr);
    if (Listeners* pListeners = madeListeners()) {
        pListeners->aProperty.clear();
        pListeners->aContent.clear();
    }
    std::lock_guard aGuard(m_aStateMutex);
    m_bIdentified = false;
    DesktopIdentifier::unlink(m_pIdentifier);
}

DesktopContent::Occasional& DesktopContent::occasional()
{
    Occasional* pOccasional = madeOccasional();
    if (!pOccasional) {
        pOccasional = new Occasional;
        m_pOccasional.store(pOccasional, std::memory_order_release);
    }
    return *pOccasional;
}

DesktopContent::Listeners& DesktopContent::listeners()
{
    if (Listeners* pListeners = madeListeners())
        return *pListeners;
    std::lock_guard aGuard(m_aStateMutex);
    return occasional().aListeners;
}

DesktopContent::Listeners* DesktopContent::madeListeners() const
{
    Occasional* pOccasional = madeOccasional();
    return pOccasional ? &pOccasional->aListeners : nullptr;
}

bool DesktopContent::hasContentListeners() const
{
    const Listeners* pListeners = madeListeners();
    return pListeners && !pListeners->aContent.empty();
}

void DesktopContent::addEventListener(const Reference<lang::XEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    listeners().aEvent.push_back(xListener);
}

void DesktopContent::removeEventListener(const Reference<lang::XEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    if (Listeners* pListeners = madeListeners())
        pListeners->aEvent.remove_if([&](const auto& x) { return x == xListener; });
}

void DesktopContent::addContentEventListener(const Reference<ucb::XContentEventListener>& xListener)
{
    {
        Guard aGuard(m_aMutex);
        listeners().aContent.push_back(xListener);
    }
    DesktopKernelSource::notice(this);
}

void DesktopContent::removeContentEventListener(
    const Reference<ucb::XContentEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    if (Listeners* pListeners = madeListeners())
        pListeners->aContent.remove_if([&](const auto& x) { return x == xListener; });
}

Reference<ucb::XContentIdentifier> DesktopContent::getIdentifier()
{
    std::lock_guard aGuard(m_aStateMutex);
    if (!m_bIdentified)
        return {};
    return DesktopIdentifier::linked(m_pIdentifier, m_aPath);
}

String DesktopContent::getContentType()
{
    {
        std::lock_guard aGuard(m_aStateMutex);
        if (m_bTypeAsked)
            return mimeTypeText();
    }
    // Made by its kind: the type depends on the status (an empty file has
    // its own), asked once with the status first read. A path that cannot be
    // read any more is typed by its name, as the connector types a missing one.
    const bool bRead = readStatusOnNeed();
    const struct stat aStat = keptStat();
    const Reference<XUnxDesktopConnector> xConnector = getConnector();
    const SharedPath aPath = getSharedPath();
    MimeTypeNumbers::Number nMimeType = 0;
    if (xConnector.is())
        nMimeType = MimeTypeNumbers::numberOf(
            askTexts(xConnector, aPath.view(), bRead ? &aStat : nullptr, FileInfoFlags::MIMETYPE)
                .mimetype);
    std::lock_guard aGuard(m_aStateMutex);
    if (!m_bTypeAsked) {
        m_nMimeType = nMimeType;
        m_bTypeAsked = true;
    }
    return mimeTypeText();
}

String DesktopContent::mimeTypeText() const
{
    const String* pType = MimeTypeNumbers::textOf(m_nMimeType);
    return pType ? *pType : String();
}

String DesktopContent::getPath() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return m_aPath.str();
}

SharedPath DesktopContent::getSharedPath() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return m_aPath;
}

String DesktopContent::getTitle() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return titleText();
}

struct stat DesktopContent::getStat()
{
    readStatusOnNeed();
    return keptStat();
}

bool DesktopContent::readStatusOnNeed()
{
    SharedPath aPath;
    {
        std::lock_guard aGuard(m_aStateMutex);
        if (m_bStatusRead)
            return true;
        aPath = m_aPath;
    }
    struct stat aStat;
    if (::lstat(ProviderContext::convertFilename(aPath.view()).c_str(), &aStat) != 0)
        return false;
    const Status aStatus(aStat);
    const std::time_t nNow = currentTime();
    std::lock_guard aGuard(m_aStateMutex);
    // Another thread may have read it meanwhile: that reading stays.
    if (!m_bStatusRead) {
        m_aStat = aStatus;
        m_bStatusRead = true;
        noteRefreshed(nNow);
    }
    return true;
}

struct stat DesktopContent::keptStat() const
{
    Status aStatus;
    {
        std::lock_guard aGuard(m_aStateMutex);
        aStatus = m_aStat;
    }
    return aStatus.toStat();
}

mode_t DesktopContent::getFileType() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return m_aStat.nMode & S_IFMT;
}

Reference<XUnxDesktopConnector> DesktopContent::getConnector() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return m_xConnector;
}

DesktopContent::ContentEntry DesktopContent::getParent() const
{
    Reference<lang::XAdapter> xAdapter;
    {
        std::lock_guard aGuard(m_aStateMutex);
        xAdapter = m_xParent;
    }
    // The adapter hands out the parent only while its count is above zero;
    // only a content is ever set as a parent.
    const Reference<ucb::XContent> xAlive(
        xAdapter.is() ? xAdapter->queryAdapted() : nullptr, Query);
    if (!xAlive.is())
        return {};
    return { static_cast<DesktopContent*>(xAlive.get()), xAlive };
}

void DesktopContent::setParent(DesktopContent* pParent)
{
    // No counted reference to the parent, not even for a moment: a parent
    // whose count is still zero would be destroyed by its release.
    Reference<lang::XAdapter> xAdapter = pParent ? pParent->queryAdapter() : nullptr;
    std::lock_guard aGuard(m_aStateMutex);
    std::swap(m_xParent, xAdapter);
}

void DesktopContent::setPath(const String& rPath)
{
    SharedPath aPath(rPath);
    std::lock_guard aGuard(m_aStateMutex);
    // A title read from the old path stays what it was.
    keepTitle(titleText());
    m_bTitleIsName = false;
    m_aPath = std::move(aPath);
    settleRefreshMark();
    DesktopIdentifier::unlink(m_pIdentifier);
}

void DesktopContent::setStat(const struct stat& rStat)
{
    const Status aStatus(rStat);
    std::lock_guard aGuard(m_aStateMutex);
    m_aStat = aStatus;
    m_bStatusRead = true;
}

bool DesktopContent::hasIdentifier() const
{
    std::lock_guard aGuard(m_aStateMutex);
    return m_bIdentified;
}

std::string DesktopContent::getSystemPath() const
{
    return ProviderContext::convertFilename(getPath());
}

lang::XInterface* DesktopContent::getInterface() const
{
    return static_cast<lang::XWeak*>(const_cast<DesktopContent*>(this));
}

void DesktopContent::initStatics()
{
    constexpr Int16 nBound = beans::PropertyAttribute::BOUND;
    constexpr Int16 nReadOnly = beans::PropertyAttribute::READONLY;
    DesktopKindLists::registerOnce("base", "",
        { { nTitle, nBound }, { nFilename, nBound }, { nIsDocument, nReadOnly },
            { nIsFolder, nReadOnly }, { nDateCreated, nReadOnly }, { nDateModified, nReadOnly },
            { nIsReadonly, nReadOnly }, { nIsHidden, nReadOnly }, { nLargeIcon, nReadOnly },
            { nSmallIcon, nReadOnly }, { nSize, nReadOnly, getType<Int64>() } },
        { nCmdDelete, nCmdUndelete, nCmdSearch, nCmdInsert });
}

} // namespace com::kel::vona::hierarchy

// The folder kind: its members kept in step with the directory, open, close, its children's links.
#include "kinds/DesktopFolderContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKernelSource.hpp"
#include "content/DesktopKindLists.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "kinds/DesktopNewChild.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <filehelper/DirectoryListing.hpp>
#include <filehelper/file_helper.hpp>
#include <vona/OrderedWork.hpp>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace com::kel::vona::hierarchy {

namespace {

const std::string aFolderKind = "folder";

// Which children an open delivers for a mode: 0 all, 1 folders, 3 regular files. The child's
// type is asked only where the mode depends on it: each asking touches another object.
bool isDelivered(Int32 nMode, const DesktopContent& rChild)
{
    switch (nMode) {
    case 0:
        return true;
    case 1:
        return rChild.getFileType() == S_IFDIR;
    case 3:
        return rChild.getFileType() == S_IFREG;
    default:
        return false;
    }
}

} // namespace

DesktopFolderContent::MemberKey DesktopFolderContent::nameOf(const DesktopContent& rChild)
{
    return MemberKey::lastComponentOf(rChild.getSharedPath());
}

DesktopFolderContent::DesktopFolderContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    FirstTexts&& rTexts)
    : DesktopContent(rPath, xConnector, rStat, std::move(rTexts))
{
    if (rPath.view() == u"/") {
        std::lock_guard aGuard(m_aStateMutex);
        takeTitle(u"/");
    }
    addTimerClient(this);
    forgetDirectoryTime();
}

DesktopFolderContent::~DesktopFolderContent() { removeTimerClient(this); }

void DesktopFolderContent::initStatics()
{
    DesktopContent::initStatics();
    constexpr Int16 nReadOnly = beans::PropertyAttribute::READONLY;
    DesktopKindLists::registerOnce(aFolderKind, "base",
        { { nHasFolders, nReadOnly }, { nHasDocuments, nReadOnly } },
        { nCmdOpen, nCmdUpdate, nCmdSynchronize, nCmdClose, nCmdTransfer });
}

const Sequence<ucb::CommandInfo>& DesktopFolderContent::getCommandList() const
{
    initStatics();
    return ProviderContext::getStaticCommandInfoList(aFolderKind);
}

const Sequence<beans::Property>& DesktopFolderContent::getPropertyList() const
{
    initStatics();
    return ProviderContext::getStaticPropertyList(aFolderKind);
}

Any DesktopFolderContent::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentCreator*>(this));
    return aAnswer.hasValue() ? aAnswer : DesktopContent::queryInterface(rType);
}

void DesktopFolderContent::acquire() noexcept { DesktopContent::acquire(); }

void DesktopFolderContent::release() noexcept { DesktopContent::release(); }

void DesktopFolderContent::forgetDirectoryTime(const struct timespec& rModified)
{
    std::lock_guard aGuard(m_aStateMutex);
    m_aStat.setModified(rModified);
    markRefreshDue();
}

std::vector<DesktopFolderContent::ChildEntry> DesktopFolderContent::snapshotChildren() const
{
    Guard aGuard(m_aMutex);
    std::vector<ChildEntry> aChildren;
    aChildren.reserve(m_aMembers.size());
    for (const MemberMap::Member& rMember : m_aMembers)
        aChildren.push_back(ChildEntry { rMember.child(), rMember.xContent });
    return aChildren;
}

void DesktopFolderContent::updateMembers()
{
    // The base refresh may report this folder deleted, which tells the parent;
    // it runs before this folder's mutex is taken, so that no thread holds a
    // child's mutex while it waits for the parent's.
    // To the nanosecond: a change in the same second as the last reading
    // would otherwise go unseen until the next one.
    const struct timespec aSeen = getStat().st_mtim;
    DesktopContent::updateMembers();

    Guard aGuard(m_aMutex);
    const struct timespec aNow = getStat().st_mtim;
    const bool bChangedOnDisk = takeChangedOnDisk();
    const std::vector<String> aArrived = takeArrivedOnDisk();
    if (aNow.tv_sec == aSeen.tv_sec && aNow.tv_nsec == aSeen.tv_nsec && !bChangedOnDisk)
        return;
    // The change notifier polls every folder; it reads the directories of
    // those that someone listed or listens to. Reading the others would make
    // their child folders, which it would poll next: a walk of the whole disk,
    // a level per pass.
    if (isPolling() && !m_bListed && !hasContentListeners()) {
        forgetDirectoryTime(aSeen);
        return;
    }
    insertArrived(aArrived);
    const DirectoryListing aListing(getSystemPath());
    if (const Int32 nError = aListing.error()) {
        // An unreadable directory is not an empty one: keep the children and
        // read again at the next update.
        forgetDirectoryTime(aSeen);
        m_nReadError = nError;
        return;
    }
    m_nReadError = 0;
    m_bListed = true;
    const bool bNews = std::exchange(m_bEverRead, true);
    DesktopKernelSource::notice(this);
    // A first reading has nothing to compare: no set of the names on disk, and
    // each name is converted where its child is made, on the helpers.
    std::vector<String> aOrdered(aListing.size());
    if (!m_aMembers.empty()) {
        for (std::size_t i = 0; i < aListing.size(); ++i)
            ProviderContext::convertFilename(aListing.name(i), aOrdered[i]);
        removeVanished(aOrdered);
    }
    insertAppeared(aOrdered, aListing, bNews);
}

void DesktopFolderContent::removeVanished(const std::vector<String>& rNames)
{
    const std::unordered_set<std::u16string_view> aOnDisk(rNames.begin(), rNames.end());
    // Listeners run during the pass and may change the map: walk a copy.
    std::vector<MemberMap::Member> aGone;
    for (const MemberMap::Member& rMember : m_aMembers)
        if (aOnDisk.count(rMember.aName) == 0)
            aGone.push_back(rMember);
    for (const MemberMap::Member& rGone : aGone) {
        MemberKey aNowNamed = nameOf(*rGone.child());
        // A child renamed within this folder keeps its parent: it moves to its new name.
        if (aNowNamed.view() != rGone.aName.view() && aOnDisk.count(aNowNamed) != 0
            && rGone.child()->getParent().pContent == this) {
            m_aMembers.erase(rGone.aName);
            m_aMembers.insert(std::move(aNowNamed), rGone.xContent);
            continue;
        }
        reportVanished(rGone);
    }
}

void DesktopFolderContent::reportVanished(const MemberMap::Member& rMember)
{
    DesktopContent* pChild = rMember.child();
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::DELETED;
    aEvent.Id = pChild->getIdentifier();
    aEvent.Content = rMember.xContent;
    pChild->setParent(nullptr);
    pChild->markDeleted();
    pChild->broadcastContentEvent(aEvent);
    pChild->dispose();

    aEvent.Action = ucb::ContentAction::REMOVED;
    aEvent.Id = getIdentifier();
    const MemberMap::Member* pFound = m_aMembers.find(rMember.aName);
    if (pFound != nullptr && pFound->child() == pChild)
        m_aMembers.erase(*pFound);
    broadcastContentEvent(aEvent);
}

void DesktopFolderContent::insertAppeared(
    std::vector<String>& rNames, const DirectoryListing& rListing, bool bNews)
{
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::INSERTED;
    aEvent.Id = getIdentifier();
    const String aPath = getPath();
    const DesktopNewChild::PathsIn aPaths(aPath);
    const Reference<XUnxDesktopConnector> xConnector = getConnector();
    // Room for every name at once: growing step by step rehashes the map
    // again and again and frees ever larger bucket arrays.
    m_aMembers.reserve(rNames.size());
    ContentRegistry::reserve(rNames.size());
    // A large directory's children are made on a few threads, each with its
    // member key (its hash and the path it views), so that this thread, which
    // the open waits for, only enters and reports them, in the directory's order.
    struct Made {
        ContentEntry aChild;
        std::optional<MemberKey> aName; // none where no child was made
    };
    // A name not converted yet (a first reading) is converted into the room of
    // the thread that makes its child, and not kept: the child's path holds it.
    // Kept until the end, a large folder's names were as many small blocks
    // freed between its children's, room the process could not give back.
    const auto nameAt = [&](std::size_t i) -> const String& {
        if (!rNames[i].empty())
            return rNames[i];
        thread_local String t_aName;
        ProviderContext::convertFilename(rListing.name(i), t_aName);
        return t_aName;
    };
    using Work = OrderedWork<std::size_t, Made>;
    // A directory read on this thread alone has its plain files made from the
    // types its entries give, each status read when first needed (a search by
    // title needs none). A large one is read on helpers, side by side and
    // relative to the open directory, which costs less than the lookups by
    // path that its children's first needs would make one by one. A directory
    // that may be read but not searched gives names whose statuses cannot be
    // taken: their children are left out, as they always were, not made.
    const bool bByKind = rNames.size() <= Work::Pace().nStartAt && rListing.entriesReachable();
    Work aWork(
        [&](const std::size_t& i) {
            const SharedPath aChildPath = aPaths(nameAt(i));
            const auto made = [&rName = rNames[i]](ContentEntry aChild) {
                if (!aChild.is())
                    return Made {};
                const SharedPath aPath = aChild.pContent->getSharedPath();
                MemberKey aKey
                    = rName.empty() ? MemberKey::lastComponentOf(aPath) : MemberKey(aPath, rName);
                return Made { std::move(aChild), std::move(aKey) };
            };
            if (const mode_t nType = rListing.typeOf(i); bByKind && isMadeByKind(aChildPath, nType))
                return made(createDesktopContent(aChildPath, xConnector, nType));
            struct stat aStat;
            if (!rListing.statusOf(i, aStat))
                return Made {}; // gone between the listing and the status query
            return made(createDesktopContent(aChildPath, xConnector, aStat));
        },
        [&](Made& rMade) {
            if (!rMade.aName)
                return;
            if (!bNews) {
                enterChild(std::move(*rMade.aName), std::move(rMade.aChild));
                return;
            }
            enterChild(std::move(*rMade.aName), rMade.aChild);
            reportInserted(rMade.aChild, aEvent);
        });
    // Before a first reading there is no member to skip (the names of one
    // directory differ): a look-up a name would only miss the cache.
    const bool bNoneKnown = m_aMembers.empty();
    for (std::size_t i = 0; i < rNames.size(); ++i)
        if (bNoneKnown || !m_aMembers.contains(rNames[i]))
            aWork.add(i);
    aWork.finish();
}

void DesktopFolderContent::insertArrived(const std::vector<String>& rNames)
{
    if (rNames.empty())
        return;
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::INSERTED;
    aEvent.Id = getIdentifier();
    const Reference<XUnxDesktopConnector> xConnector = getConnector();
    const String aPath = getPath();
    const DesktopNewChild::PathsIn aPaths(aPath);
    for (const String& rName : rNames) {
        if (m_aMembers.contains(rName))
            continue;
        const SharedPath aChildPath = aPaths(rName);
        struct stat aStat;
        // Gone again already: the reading of the directory tells.
        if (::lstat(ProviderContext::convertFilename(aChildPath.str()).c_str(), &aStat) == 0)
            insertChild(rName, aChildPath, aStat, xConnector, aEvent);
    }
}

void DesktopFolderContent::insertChild(const String& rName, const SharedPath& rPath,
    const struct stat& rStat, const Reference<XUnxDesktopConnector>& xConnector,
    ucb::ContentEvent& rEvent)
{
    ContentEntry aChild = createDesktopContent(rPath, xConnector, rStat);
    if (!aChild.is())
        return;
    enterChild(MemberKey(aChild.pContent->getSharedPath(), rName), aChild);
    reportInserted(aChild, rEvent);
}

void DesktopFolderContent::enterChild(MemberKey aName, ContentEntry aChild)
{
    m_aMembers.assign(std::move(aName), std::move(aChild.xContent));
    if (!aChild.pContent->getParent().is())
        aChild.pContent->setParent(this);
}

void DesktopFolderContent::reportInserted(const ContentEntry& rChild, ucb::ContentEvent& rEvent)
{
    rEvent.Content = rChild.xContent;
    broadcastContentEvent(rEvent);
}

bool DesktopFolderContent::hasFolder() const
{
    Guard aGuard(m_aMutex);
    for (const MemberMap::Member& rMember : m_aMembers)
        if (rMember.child()->getFileType() == S_IFDIR)
            return true;
    return false;
}

bool DesktopFolderContent::hasFile() const
{
    Guard aGuard(m_aMutex);
    for (const MemberMap::Member& rMember : m_aMembers)
        if (rMember.child()->getFileType() != S_IFDIR)
            return true;
    return false;
}

DesktopContent::propState DesktopFolderContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask)
{
    updateMembers();
    if (nHandle == nHasDocuments) {
        rValue = Any(hasFile());
        return propOk;
    }
    if (nHandle == nHasFolders) {
        rValue = Any(hasFolder());
        return propOk;
    }
    return DesktopContent::getProperty(nHandle, rValue, pTask);
}

DesktopContent::propState DesktopFolderContent::setProperty(
    Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask)
{
    Guard aGuard(m_aMutex);
    return DesktopContent::setProperty(nHandle, rValue, pTask);
}

void DesktopFolderContent::executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    switch (rCommand.Handle) {
    case nCmdOpen:
    case nCmdUpdate:
    case nCmdSynchronize:
        commandOpen(rCommand, pTask);
        break;
    case nCmdClose:
        commandClose();
        break;
    case nCmdTransfer:
        commandTransfer(rCommand, pTask);
        break;
    case nCmdInsert:
        commandInsert(pTask);
        break;
    default:
        DesktopContent::executeCommand(rCommand, pTask);
    }
}

void DesktopFolderContent::commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    // The members kept from an earlier reading are not what the directory
    // holds now: a listing that could not be read is a failure, not a result.
    // Virtual: the top node's members do not come from a directory.
    updateMembers();
    if (const Int32 nError = m_nReadError) {
        handleIOError(nError, nAbortFlag, Reference<ucb::XCommandTask>(pTask));
        pTask->abort();
        return;
    }
    Reference<ucb::XResultAcceptor> xAcceptor = pTask->getResultAcceptor();
    if (!xAcceptor.is()) {
        pTask->abort();
        return;
    }
    if (rCommand.Argument.getValueTypeName() != u"com.kel.vona.ucb.OpenCommandArgument") {
        pTask->abort();
        throw lang::IllegalArgumentException();
    }
    const auto aArgument = rCommand.Argument.get<ucb::OpenCommandArgument>();
    const bool bPartial = xAcceptor->usePartialResultChannel();
    // The acceptor runs on a copy: a child that reports itself deleted while
    // the client reads it must not change the map under this walk.
    Sequence<Reference<ucb::XContent>> aCollected;
    // Each child's hold goes with it to a partial result, or is let go as soon
    // as it is delivered, while the child is still in the cache: at the end, a
    // pass over them all would miss it.
    for (ChildEntry& rChild : snapshotChildren()) {
        if (isDelivered(aArgument.Mode, *rChild.pContent)) {
            if (bPartial)
                xAcceptor->partialResult(Any(std::move(rChild.xContent)));
            else
                aCollected.push_back(rChild.xContent);
        }
        rChild.xContent.clear();
    }
    if (!bPartial)
        xAcceptor->completeResult(Any(aCollected));
}

void DesktopFolderContent::commandClose()
{
    MemberMap aForgotten; // released after the mutex, as children may go with it
    Guard aGuard(m_aMutex);
    aForgotten.swap(m_aMembers);
    forgetListing();
    unwatchUnlessListened();
}

void DesktopFolderContent::commandInsert(DesktopCommandTask* pTask)
{
    // A real folder takes no data: writing into it is not writing it.
    if (getIdentifier().is())
        return refuseCommand(ucb::IOErrorCode::NO_FILE, pTask);
    keepCreateError(0); // only a failure of this insert is reported
    if (const ContentEntry aParent = getParent(); aParent.is())
        aParent.pContent->materializeChild(this);
    if (getIdentifier().is())
        return;
    if (const Int32 nError = createError(); nError != 0)
        handleIOError(nError, nAbortFlag, Reference<ucb::XCommandTask>(pTask));
    pTask->abort();
}

void DesktopFolderContent::childInserted(DesktopContent* pChild)
{
    Guard aGuard(m_aMutex);
    const Reference<ucb::XContent> xChild(pChild);
    m_aMembers.assign(nameOf(*pChild), xChild);
    pChild->setParent(this);
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::INSERTED;
    aEvent.Id = getIdentifier();
    aEvent.Content = xChild;
    broadcastContentEvent(aEvent);
}

void DesktopFolderContent::childDeleted(DesktopContent* pChild)
{
    Guard aGuard(m_aMutex);
    const MemberMap::Member* pFound = m_aMembers.find(file_helper::basename(pChild->getPath()));
    // A child that moves away tells its old folder after it has taken its new
    // path: then its entry is found by identity. Another object under the
    // name stays.
    if (pFound == nullptr || pFound->child() != pChild) {
        const auto aFound = std::find_if(m_aMembers.begin(), m_aMembers.end(),
            [pChild](const MemberMap::Member& rMember) { return rMember.child() == pChild; });
        pFound = aFound == m_aMembers.end() ? nullptr : &*aFound;
    }
    if (pFound == nullptr)
        return;
    const Reference<ucb::XContent> xChild = pFound->xContent;
    m_aMembers.erase(*pFound);
    // The child may tell this late, after a reading of the directory that
    // found it back under its name: the next update reads the directory
    // again, whatever its time says.
    markChangedOnDisk();
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::REMOVED;
    aEvent.Id = getIdentifier();
    aEvent.Content = xChild;
    broadcastContentEvent(aEvent);
}

void DesktopFolderContent::materializeChild(DesktopContent* pChild)
{
    Guard aGuard(m_aMutex);
    auto aFound = std::find_if(m_aPending.begin(), m_aPending.end(),
        [pChild](const ChildEntry& rEntry) { return rEntry.pContent == pChild; });
    if (aFound == m_aPending.end())
        return;
    const ChildEntry aEntry = *aFound;
    m_aPending.erase(aFound);
    if (!pChild->createAsChild(getPath()))
        return;
    m_aMembers.assign(nameOf(*pChild), aEntry.xContent);
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::INSERTED;
    aEvent.Id = getIdentifier();
    aEvent.Content = aEntry.xContent;
    broadcastContentEvent(aEvent);
}

void DesktopFolderContent::handleRenamed(const String& rNewPath, DesktopContent* pNewParent)
{
    const String aOldPath = getPath();
    DesktopContent::handleRenamed(rNewPath, pNewParent);
    // Known children or not, all below goes along: a content left at its old
    // path would be reported deleted at its next update, though it only moved.
    moveContentsBelow(aOldPath, getPath());
}

void DesktopFolderContent::handleDeleted()
{
    // Each child reports itself deleted and leaves the map through childDeleted.
    for (const ChildEntry& rChild : snapshotChildren())
        rChild.pContent->handleDeleted();
    MemberMap aMembers;
    PendingList aPending;
    {
        Guard aGuard(m_aMutex);
        aMembers.swap(m_aMembers);
        aPending.swap(m_aPending);
    }
    DesktopContent::handleDeleted();
}

void DesktopFolderContent::doDispose()
{
    m_aMembers.clear();
    m_aPending.clear();
    // A disposed folder may be handed out again; it must then read its directory.
    forgetListing();
}

void DesktopFolderContent::forgetListing()
{
    // The change notifier must not list it again for nobody: the children it
    // would make are what the client let go of.
    m_bListed = false;
    forgetDirectoryTime();
}

} // namespace com::kel::vona::hierarchy

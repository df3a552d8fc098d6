// The kernel notification source: its descriptor, its thread, and the updates its events run.
#include "content/DesktopKernelSource.hpp"

#include "component/DesktopTrace.hpp"
#include "component/ProviderContext.hpp"
#include "content/DesktopContent.hpp"
#include "content/TimerClients.hpp"

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>
#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>
#include <vona/Thread.hpp>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>

namespace com::kel::vona::hierarchy {

namespace {

using Clock = DesktopKernelChanges::Clock;

// Long enough to gather a burst, short enough not to be seen.
constexpr auto aCoalescingWindow = std::chrono::milliseconds(3);

enum class State { Undecided, Off, On };
std::mutex s_aStartMutex;
std::atomic<State> s_eState { State::Undecided };
// Made once and never destroyed: contents that outlive the library's static
// destructors still unregister here.
DesktopKernelSource* s_pSource = nullptr;

// The settings file's Notify-Kernel key; true unless it says false.
bool wantedBySettings()
{
    const Reference<lang::XMultiServiceFactory> xFactory = ProviderContext::getServiceFactory();
    if (!xFactory.is())
        return true;
    Reference<registry::XSimpleRegistry> xSettings(
        xFactory->createInstance(u"com.kel.vona.config.SpecialConfigManager"), Query);
    Reference<registry::XRegistryKey> xKey = xSettings.is() ? xSettings->getRootKey() : nullptr;
    if (xKey.is())
        xKey = xKey->openKey(u"Notify-Kernel");
    return !xKey.is() || xKey->getStringValue() != u"false";
}

bool wanted()
{
    const char* pValue = std::getenv("VONA_NOTIFY_KERNEL");
    if (pValue && std::strcmp(pValue, "0") == 0)
        return false;
    try {
        return wantedBySettings();
    } catch (const std::exception& rError) {
        // Settings that cannot be read change nothing here.
        desktopTrace("kernel notification: settings unreadable: %s\n", rError.what());
        return true;
    }
}

std::size_t watchBudget()
{
    const char* pValue = std::getenv("VONA_NOTIFY_KERNEL_WATCHES");
    const long nBudget = pValue ? std::atol(pValue) : 0;
    return nBudget > 0 ? std::size_t(nBudget) : std::numeric_limits<std::size_t>::max();
}

// An update that fails must not end the others, nor the thread.
template <class Function> void guarded(Function aUpdate)
{
    try {
        aUpdate();
    } catch (const std::exception& rException) {
        desktopTrace("kernel notification: an update failed: %s\n", rException.what());
    } catch (...) {
        desktopTrace("kernel notification: an update failed\n");
    }
}

// Counted references to the contents that are not about to go.
template <class Contents>
void acquireEach(const Contents& rContents, std::vector<Reference<DesktopContent>>& rReferences)
{
    rReferences.reserve(rContents.size());
    for (DesktopContent* pContent : rContents)
        if (pContent->tryAcquire())
            rReferences.emplace_back(pContent, NoAcquire);
}

String entryPath(const String& rDirectory, const std::string& rName)
{
    return file_helper::normalizeFileName(
        joinPath(rDirectory, ProviderContext::convertFilename(rName)));
}

// Names that came (created, moved in) and were not renamed within: the
// folder inserts them before it reads its directory.
std::vector<String> arrivals(const DirectoryChanges& rChanges)
{
    std::unordered_set<std::string> aRenamedTo;
    for (const auto& rRename : rChanges.aRenames)
        aRenamedTo.insert(rRename.second);
    std::vector<String> aArrived;
    for (const auto& rName : rChanges.aNames)
        if ((rName.second & DirectoryChanges::Arrived) && aRenamedTo.count(rName.first) == 0)
            aArrived.push_back(ProviderContext::convertFilename(rName.first));
    return aArrived;
}

} // namespace

std::atomic<bool> DesktopKernelSource::s_bForcedOverflow { false };

// Ends the thread before the library goes, so that it never runs code that
// is being unloaded; the table stays for contents that go later.
struct KernelSourceShutdown {
    ~KernelSourceShutdown()
    {
        std::lock_guard aLock(s_aStartMutex);
        s_eState = State::Off;
        if (s_pSource)
            s_pSource->shutDown();
    }
} s_aKernelSourceShutdown;

DesktopKernelSource::DesktopKernelSource(int nInotify, int nWake, std::size_t nBudget)
    : m_aWatches(nInotify, nBudget)
    , m_aChanges(aCoalescingWindow)
    , m_nInotify(nInotify)
    , m_nWake(nWake)
{
}

DesktopKernelSource* DesktopKernelSource::instance()
{
    if (s_eState.load() != State::Undecided)
        return s_eState.load() == State::On ? s_pSource : nullptr;
    const std::optional<bool> bPolling = TimerClients::pollingIsOn();
    if (!bPolling)
        return nullptr;
    // Decided outside the start lock: the settings may take a while.
    const bool bWanted = *bPolling && wanted();
    std::lock_guard aLock(s_aStartMutex);
    if (s_eState.load() == State::Undecided) {
        s_pSource = bWanted ? open() : nullptr;
        s_eState = s_pSource ? State::On : State::Off;
    }
    return s_eState.load() == State::On ? s_pSource : nullptr;
}

DesktopKernelSource* DesktopKernelSource::open()
{
    const int nInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int nWake = nInotify < 0 ? -1 : ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (nWake < 0) {
        desktopTrace("kernel notification: unavailable (%s), polling alone\n",
            systemErrorText(errno).c_str());
        if (nInotify >= 0)
            ::close(nInotify);
        return nullptr;
    }
    return new DesktopKernelSource(nInotify, nWake, watchBudget());
}

void DesktopKernelSource::keepThreadWhileWatching()
{
    m_bThreadWanted = !m_aWatches.empty();
    if (!m_bThreadWanted) {
        wake();
        return;
    }
    if (m_bThreadRunning)
        return;
    Thread aThread;
    if (!aThread.create([this] { run(); })) {
        desktopTrace("kernel notification: could not create its thread, polling alone\n");
        return;
    }
    aThread.detach();
    m_bThreadRunning = true;
    m_aThreadEnded.reset();
}

void DesktopKernelSource::wake()
{
    const std::uint64_t nOne = 1;
    if (::write(m_nWake, &nOne, sizeof nOne) < 0)
        desktopTrace("kernel notification: cannot wake its thread\n");
}

void DesktopKernelSource::shutDown()
{
    {
        Guard aGuard(m_aMutex);
        m_bThreadWanted = false;
        if (!m_bThreadRunning)
            return;
        wake();
    }
    m_aThreadEnded.wait();
}

void DesktopKernelSource::notice(DesktopContent* pContent)
{
    if (DesktopKernelSource* pSource = instance())
        pSource->watch(pContent);
}

void DesktopKernelSource::forget(DesktopContent* pContent)
{
    if (s_eState.load() == State::Undecided || !s_pSource)
        return;
    Guard aGuard(s_pSource->m_aMutex);
    s_pSource->m_aWatches.remove(pContent);
    s_pSource->m_aRefused.erase(pContent);
    s_pSource->keepThreadWhileWatching();
}

void DesktopKernelSource::setForcedOverflow(bool bForced) { s_bForcedOverflow = bForced; }

bool DesktopKernelSource::isDecided(const DesktopContent* pContent) const
{
    return m_aWatches.knows(pContent) || m_aRefused.count(pContent) != 0;
}

void DesktopKernelSource::watch(DesktopContent* pContent)
{
    // A content is noticed again and again (each listener, each update of a
    // folder): the common answer first, before its directory is worked out.
    {
        Guard aGuard(m_aMutex);
        if (isDecided(pContent))
            return;
    }
    const String aPath = pContent->getPath();
    if (aPath.empty() || aPath[0] != u'/' || !pContent->getIdentifier().is())
        return;
    const bool bFolder = pContent->isFolder();
    const std::string aDirectory
        = ProviderContext::convertFilename(bFolder ? aPath : file_helper::dirname(aPath));
    Guard aGuard(m_aMutex);
    if (isDecided(pContent))
        return;
    int nError = 0;
    const auto eRole
        = bFolder ? DesktopKernelWatches::Role::Folder : DesktopKernelWatches::Role::Entry;
    const DesktopKernelWatches::Added eAdded = m_aWatches.add(pContent, eRole, aDirectory, nError);
    if (eAdded == DesktopKernelWatches::Added::Watched && s_eState.load() == State::On)
        keepThreadWhileWatching();
    if (eAdded != DesktopKernelWatches::Added::Refused)
        return;
    m_aRefused.insert(pContent);
    if (nError == ENOSPC)
        desktopTrace("kernel notification: watch budget reached, %s is seen by polling only\n",
            aDirectory.c_str());
    else
        desktopTrace("kernel notification: cannot watch %s (%s), it is seen by polling only\n",
            aDirectory.c_str(), systemErrorText(nError).c_str());
}

void DesktopKernelSource::run()
{
    pollfd aDescriptors[2] = { { m_nInotify, POLLIN, 0 }, { m_nWake, POLLIN, 0 } };
    while (goOn()) {
        // What is pending waits out a burst's window (what was due has just
        // run): the events meanwhile are read when it ends, not one wake-up
        // each, which the writers of the burst would pay for.
        const bool bWaiting = !m_aChanges.empty();
        int nTimeout = -1;
        if (bWaiting) {
            const auto aWait = m_aChanges.nextDue() - Clock::now();
            nTimeout = int(
                std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(aWait).count()));
        }
        aDescriptors[0].fd = bWaiting ? -1 : m_nInotify;
        if (::poll(aDescriptors, 2, nTimeout) < 0 && errno != EINTR)
            desktopTrace("kernel notification: poll failed (%s)\n", systemErrorText(errno).c_str());
        if (aDescriptors[1].revents & POLLIN) {
            std::uint64_t nWakes = 0;
            if (::read(m_nWake, &nWakes, sizeof nWakes) < 0 && errno != EAGAIN)
                desktopTrace("kernel notification: cannot read its wake-ups\n");
        }
        if (bWaiting || (aDescriptors[0].revents & POLLIN))
            readEvents();
        for (const auto& [nWatch, rChanges] : m_aChanges.takeDue(Clock::now()))
            update(nWatch, rChanges);
    }
}

bool DesktopKernelSource::goOn()
{
    Guard aGuard(m_aMutex);
    for (int nWatch : m_aGone) {
        m_aWatches.dropWatch(nWatch);
        m_aChanges.forget(nWatch);
    }
    m_aGone.clear();
    m_bThreadWanted = m_bThreadWanted && !m_aWatches.empty();
    if (m_bThreadWanted)
        return true;
    // Ends holding nothing; changes of watches that are gone are dropped.
    m_aChanges = DesktopKernelChanges(aCoalescingWindow);
    m_bThreadRunning = false;
    m_aThreadEnded.set();
    return false;
}

void DesktopKernelSource::readEvents()
{
    alignas(inotify_event) char aBuffer[64 * 1024];
    bool bOverflow = false;
    for (;;) {
        const ssize_t nRead = ::read(m_nInotify, aBuffer, sizeof aBuffer);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        if (s_bForcedOverflow) {
            bOverflow = true;
        } else {
            DesktopKernelChanges::Notes aNotes
                = m_aChanges.addEvents(aBuffer, std::size_t(nRead), Clock::now());
            bOverflow = bOverflow || aNotes.bOverflow;
            m_aGone.insert(m_aGone.end(), aNotes.aGone.begin(), aNotes.aGone.end());
        }
        // Room left for another event: the queue was read empty, and what
        // comes meanwhile wakes the poll again.
        if (std::size_t(nRead) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof aBuffer)
            break;
    }
    if (!bOverflow)
        return;
    // What the lost events said is unknown: every watched content is updated.
    desktopTrace("kernel notification: events lost, every watched content is updated\n");
    std::vector<int> aWatches;
    {
        Guard aGuard(m_aMutex);
        aWatches = m_aWatches.watches();
    }
    m_aChanges.addOverflow(aWatches, Clock::now());
}

void DesktopKernelSource::update(int nWatch, const DirectoryChanges& rChanges)
{
    // References are taken under the table's lock, the updates run without
    // it; a content whose count has reached zero is about to go and is left.
    // The entries are needed only when events were lost: otherwise the
    // events name them.
    std::vector<Reference<DesktopContent>> aFolders;
    std::vector<Reference<DesktopContent>> aEntries;
    String aDirectory;
    {
        Guard aGuard(m_aMutex);
        const DesktopKernelWatches::Watch* pWatch = m_aWatches.find(nWatch);
        if (!pWatch)
            return;
        acquireEach(pWatch->aFolders, aFolders);
        if (rChanges.bLost)
            acquireEach(pWatch->aEntries, aEntries);
        aDirectory = ProviderContext::convertFilename(pWatch->aDirectory);
    }
    DesktopContent* pFolder = aFolders.empty() ? nullptr : aFolders.front().get();
    if (pFolder)
        aDirectory = pFolder->getPath();

    for (const auto& rRename : rChanges.aRenames)
        guarded([&] {
            DesktopContent::followRename(pFolder, entryPath(aDirectory, rRename.first),
                entryPath(aDirectory, rRename.second));
        });
    // A file that arrives under the name of a live content (a save through a
    // temporary file and a rename) is new data for that content; its folder
    // sees the same name and reports nothing.
    std::vector<std::pair<DesktopContent::ContentEntry, bool>> aChanged;
    for (const auto& [aName, nChange] : rChanges.aNames) {
        constexpr unsigned nOwnChanges = DirectoryChanges::Data | DirectoryChanges::Attributes;
        const bool bOwn = !pFolder || (nChange & nOwnChanges) != 0;
        if (!bOwn && !(nChange & DirectoryChanges::Arrived))
            continue;
        DesktopContent::ContentEntry aEntry
            = DesktopContent::findDesktopContent(entryPath(aDirectory, aName));
        if (!aEntry.is())
            continue;
        aChanged.emplace_back(std::move(aEntry),
            (nChange & (DirectoryChanges::Data | DirectoryChanges::Arrived)) != 0);
    }
    if (pFolder) {
        if (rChanges.bEntries)
            pFolder->markChangedOnDisk(arrivals(rChanges));
        guarded([&] {
            if (rChanges.bSelf)
                pFolder->reportChangesOnDisk(false);
            else if (rChanges.bEntries)
                pFolder->pollForChanges();
        });
    }
    for (const auto& rChanged : aChanged)
        guarded([&] { rChanged.first.pContent->reportChangesOnDisk(rChanged.second); });
    for (const Reference<DesktopContent>& xEntry : aEntries)
        guarded([&] { xEntry->reportChangesOnDisk(true); });
}

} // namespace com::kel::vona::hierarchy

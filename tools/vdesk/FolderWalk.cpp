// The folders below a search's folder, opened on a few threads at once.
#include "FolderWalk.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include <vona/Thread.hpp>

#include "Entries.hpp"
#include "EventPrinter.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Walkers besides the calling thread. Opening folders is mostly the kernel's
// reading of directories and statuses, which goes on side by side: a deep
// search of 10,000 files took 48 ms with three, 40 ms with five and 39 ms
// with seven.
constexpr unsigned MAX_HELPERS = 5;

} // namespace

FolderWalk::FolderWalk(Session& rSession, Met fMet)
    : m_rSession(rSession)
    , m_fMet(std::move(fMet))
{
}

bool FolderWalk::walk(const Reference<ucb::XContent>& xFolder, const std::string& rShown,
    int nLevels, std::vector<Reference<ucb::XContent>>& rKept)
{
    m_pKept = &rKept;
    m_aWaiting.push_back(Candidate { xFolder, rShown, nLevels, true });
    std::vector<std::thread> aHelpers;
    const unsigned nHelpers = std::min(MAX_HELPERS, availableProcessors() - 1);
    for (unsigned n = 0; n < nHelpers; ++n) {
        try {
            aHelpers.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break; // the walkers there are do the work, or this thread alone
        }
    }
    run();
    for (std::thread& rHelper : aHelpers)
        rHelper.join();
    if (m_pError)
        std::rethrow_exception(m_pError);
    return m_bComplete;
}

void FolderWalk::run()
{
    std::unique_lock aLock(m_aMutex);
    for (;;) {
        m_aChanged.wait(aLock, [this] { return m_pError || !m_aWaiting.empty() || m_nBusy == 0; });
        if (m_pError || m_aWaiting.empty())
            return;
        const Candidate aCandidate = std::move(m_aWaiting.front());
        m_aWaiting.pop_front();
        ++m_nBusy;
        aLock.unlock();
        try {
            visit(aCandidate);
        } catch (...) {
            aLock.lock();
            if (!m_pError)
                m_pError = std::current_exception();
            --m_nBusy;
            m_aChanged.notify_all();
            return;
        }
        aLock.lock();
    }
}

void FolderWalk::visit(const Candidate& rCandidate)
{
    const Reference<ucb::XContent>& xFolder = rCandidate.xContent;
    if (!rCandidate.bFolder && !isFolder(xFolder)) {
        std::lock_guard aGuard(m_aMutex);
        done({}, true);
        return;
    }
    if (rCandidate.nLevelsLeft == 0) {
        std::lock_guard aGuard(m_aMutex);
        m_pKept->push_back(xFolder);
        done({}, true);
        return;
    }
    const std::string aShown
        = rCandidate.aShown.empty() ? m_rSession.target(urlOf(xFolder)).aShown : rCandidate.aShown;
    std::vector<Candidate> aFound;
    const auto eStatus = forEachChild(m_rSession, xFolder, m_fMet ? OPEN_ALL : OPEN_FOLDERS, aShown,
        [&](const Reference<ucb::XContent>& xChild) {
            aFound.push_back(Candidate { xChild, {}, rCandidate.nLevelsLeft - 1, false });
        });
    std::lock_guard aGuard(m_aMutex);
    m_pKept->push_back(xFolder);
    if (m_fMet)
        for (const Candidate& rFound : aFound)
            m_fMet(rFound.xContent);
    done(std::move(aFound), eStatus == ucb::ContentTaskStatus::DONE);
}

void FolderWalk::done(std::vector<Candidate>&& rFound, bool bComplete)
{
    m_bComplete = m_bComplete && bComplete;
    for (Candidate& rCandidate : rFound)
        m_aWaiting.push_back(std::move(rCandidate));
    --m_nBusy;
    m_aChanged.notify_all();
}

// A link to a folder is no folder to open: the search goes through it only
// where --follow asks for it. A link is told by its target property.
bool FolderWalk::isFolder(const Reference<ucb::XContent>& xContent)
{
    Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
    if (xProperties.is() && xProperties->getPropertySetInfo()->hasPropertyByName(u"targetURL"))
        return false;
    return m_rSession.isFolder(xContent);
}

} // namespace vdesk

// The folders below a search's folder, opened on a few threads at once.
#include "FolderWalk.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>
#include <thread>

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/Thread.hpp>

#include "Entries.hpp"
#include "EventPrinter.hpp"
#include "Text.hpp"
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Walkers besides the calling thread. Opening folders is mostly the kernel's
// reading of directories and statuses, which goes on side by side: a deep
// search of 10,000 files took 48 ms with three, 40 ms with five and 39 ms
// with seven.
constexpr unsigned MAX_HELPERS = 5;

} // namespace

FolderWalk::FolderWalk(Session& rSession, Met fMet, bool bFollow)
    : m_rSession(rSession)
    , m_fMet(std::move(fMet))
    , m_bFollow(bFollow)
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
    const Reference<ucb::XContent> xFolder
        = rCandidate.bFolder ? rCandidate.xContent : folderOf(rCandidate.xContent);
    if (!xFolder.is()) {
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
    {
        std::lock_guard aGuard(m_aMutex);
        if (!firstOpening(xFolder)) {
            done({}, true);
            return;
        }
    }
    const std::string aShown
        = rCandidate.aShown.empty() ? m_rSession.target(urlOf(xFolder)).aShown : rCandidate.aShown;
    std::vector<Candidate> aFound;
    // Links are no folders to the provider: they come only with every child.
    const Int32 nMode = m_fMet || m_bFollow ? OPEN_ALL : OPEN_FOLDERS;
    const auto eStatus = forEachChild(
        m_rSession, xFolder, nMode, aShown, [&](const Reference<ucb::XContent>& xChild) {
            aFound.push_back(Candidate { xChild, {}, rCandidate.nLevelsLeft - 1, false });
        });
    const bool bAllThere = reportTooLong(xFolder);
    std::lock_guard aGuard(m_aMutex);
    m_pKept->push_back(xFolder);
    if (m_fMet)
        for (const Candidate& rFound : aFound)
            m_fMet(rFound.xContent);
    done(std::move(aFound), eStatus == ucb::ContentTaskStatus::DONE && bAllThere);
}

// No content can be made for a path of PATH_MAX bytes or more: the folder
// leaves such children out without a word. Near the limit the directory is
// read here, and each entry left out is named, so that a search that could
// not look everywhere says so.
bool FolderWalk::reportTooLong(const Reference<ucb::XContent>& xFolder)
{
    const std::string aPath = toLocal(identifierPath(urlOf(xFolder)).value_or(String()));
    if (aPath.empty() || aPath.size() + 1 + NAME_MAX < PATH_MAX)
        return true;
    std::vector<std::string> aNames;
    if (hierarchy::file_helper::readDirectory(aPath, aNames) != 0)
        return true; // the folder's own open has said why
    bool bAllThere = true;
    for (const std::string& rName : aNames) {
        if (aPath.size() + 1 + rName.size() < PATH_MAX)
            continue;
        bAllThere = false;
        m_rSession.output().error(shownName(joinPath(aPath, rName)) + ": "
            + systemErrorText(ENAMETOOLONG) + ", not searched");
    }
    return bAllThere;
}

void FolderWalk::done(std::vector<Candidate>&& rFound, bool bComplete)
{
    m_bComplete = m_bComplete && bComplete;
    for (Candidate& rCandidate : rFound)
        m_aWaiting.push_back(std::move(rCandidate));
    --m_nBusy;
    m_aChanged.notify_all();
}

bool FolderWalk::firstOpening(const Reference<ucb::XContent>& xFolder)
{
    return m_aOpened.insert(urlOf(xFolder)).second;
}

// A link to a folder is no folder to open: the search goes through it only
// where --follow asks for it. A link (or bookmark) is told by its target
// property.
Reference<ucb::XContent> FolderWalk::folderOf(const Reference<ucb::XContent>& xContent)
{
    Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
    const bool bIndirection
        = xProperties.is() && xProperties->getPropertySetInfo()->hasPropertyByName(u"targetURL");
    Reference<ucb::XContent> xFolder = bIndirection ? followed(xContent) : xContent;
    return xFolder.is() && m_rSession.isFolder(xFolder) ? xFolder : Reference<ucb::XContent>();
}

Reference<ucb::XContent> FolderWalk::followed(Reference<ucb::XContent> xContent)
{
    // As the system's own limit on links in a path.
    constexpr int MAX_INDIRECTIONS = 40;
    static const Sequence<String> aTargetURL { u"targetURL" };
    for (int n = 0; m_bFollow && n < MAX_INDIRECTIONS; ++n) {
        String aURL;
        for (const auto& rValue : m_rSession.getProperties(xContent, aTargetURL))
            if (rValue.ValueState == ucb::PropertyValueState::PROCESSED)
                rValue.Value.get(aURL);
        if (!identifierPath(aURL))
            return {};
        xContent = m_rSession.content(m_rSession.target(aURL));
        if (!xContent.is())
            return {};
        {
            std::lock_guard aGuard(m_aMutex);
            m_pKept->push_back(xContent);
        }
        Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
        if (!xProperties.is()
            || !xProperties->getPropertySetInfo()->hasPropertyByName(u"targetURL"))
            return xContent;
    }
    return {};
}

} // namespace vdesk

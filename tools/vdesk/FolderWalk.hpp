#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Session.hpp"

namespace vdesk {

// Opens a folder and the folders below it, down to a depth, on a few threads
// at once, and keeps them: a search walks only the children that folders
// already know, and a folder makes its children when it first reads its
// directory, most of a deep search's time. The order in which the folders
// are opened is not the order of anything shown.
class FolderWalk {
public:
    // Called for every child delivered (under the walk's lock), when all of
    // them are wanted; otherwise only the children that are directories are
    // delivered, the only ones that can be folders.
    using Met = std::function<void(const vona::Reference<vona::ucb::XContent>&)>;

    // With bFollow, links and bookmarks are followed to what they point at:
    // the targets are kept, so that the search finds them, and a folder is
    // opened once however many ways lead to it, which cuts every loop.
    FolderWalk(Session& rSession, Met fMet, bool bFollow);

    // Opens xFolder and, while levels are left (-1 for all), its subfolders;
    // false when a folder could not be opened (the others still are). The
    // folders stay in rKept.
    bool walk(const vona::Reference<vona::ucb::XContent>& xFolder, const std::string& rShown,
        int nLevels, std::vector<vona::Reference<vona::ucb::XContent>>& rKept);

private:
    // A child delivered as a possible folder, with the levels left below it.
    struct Candidate {
        vona::Reference<vona::ucb::XContent> xContent;
        std::string aShown; // empty: the shown name is made from its URL
        int nLevelsLeft;
        bool bFolder; // known to be one: the folder the walk starts at
    };

    void run();
    void visit(const Candidate& rCandidate);
    // The folder a child is or, followed, leads to; empty for anything else.
    vona::Reference<vona::ucb::XContent> folderOf(
        const vona::Reference<vona::ucb::XContent>& xContent);
    // The content a link or bookmark points at (kept), through further ones;
    // empty when it points nowhere on this machine.
    vona::Reference<vona::ucb::XContent> followed(vona::Reference<vona::ucb::XContent> xContent);
    // Names the entries of the folder that are past the system's limit on a
    // path; false when there were any.
    bool reportTooLong(const vona::Reference<vona::ucb::XContent>& xFolder);
    // Under the lock: false when the folder was opened before.
    bool firstOpening(const vona::Reference<vona::ucb::XContent>& xFolder);
    // Under the lock: a candidate is done, and what it found waits its turn.
    void done(std::vector<Candidate>&& rFound, bool bComplete);

    Session& m_rSession;
    Met m_fMet;
    bool m_bFollow;
    std::set<vona::String> m_aOpened; // the URLs of the folders opened
    std::mutex m_aMutex;
    std::condition_variable m_aChanged;
    std::deque<Candidate> m_aWaiting;
    std::size_t m_nBusy = 0; // candidates taken and not yet done
    bool m_bComplete = true;
    std::exception_ptr m_pError;
    std::vector<vona::Reference<vona::ucb::XContent>>* m_pKept = nullptr;
};

} // namespace vdesk

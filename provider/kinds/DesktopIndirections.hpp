#pragma once

#include <unordered_set>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// The targets that a search has followed through links and bookmarks on
// this thread. A link that points to one of its own ancestors would
// otherwise make the search go round for ever. The first follow of a search
// holds the set; the follows below it share it.
class DesktopIndirections {
public:
    explicit DesktopIndirections(const DesktopContent* pTarget);
    ~DesktopIndirections();
    DesktopIndirections(const DesktopIndirections&) = delete;
    DesktopIndirections& operator=(const DesktopIndirections&) = delete;

    // False when this search has followed its way to the target before.
    bool firstVisit() const { return m_bFirstVisit; }
    // Whether this thread's search is following a link or bookmark now.
    static bool following();

private:
    bool m_bOwner;
    bool m_bFirstVisit;
};

} // namespace com::kel::vona::hierarchy

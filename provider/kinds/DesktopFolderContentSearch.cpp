// The folder kind's part of a search: its known children, and below them on
// helper threads for a search started here.
#include "kinds/DesktopFolderContent.hpp"
#include "kinds/DesktopIndirections.hpp"

#include <vona/OrderedWork.hpp>

namespace com::kel::vona::hierarchy {

void DesktopFolderContent::commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
    const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const
{
    DesktopContent::commandSearch(rInfo, pOrigin, xMatcher, pTask);
    if (rInfo.Recursion == plixo::SearchRecursion::NONE)
        return;
    if (rInfo.Recursion == plixo::SearchRecursion::ONE_LEVEL && pOrigin != this)
        return;
    const std::vector<ChildEntry> aChildren = snapshotChildren();
    // Reached again through a link, the searched folder is searched on this
    // thread: helpers would start with none of the targets this thread has
    // followed, and a link back up would start helpers without end.
    if (pOrigin != this || DesktopIndirections::following()) {
        for (const ChildEntry& rChild : aChildren)
            rChild.pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
        return;
    }
    // The searched folder's children, each with all below it, are searched on
    // a few threads; what they find is reported here, on the task's thread, in
    // the order in which one thread would have found it. A deep search starts
    // the helpers at once: a child can stand for a whole tree.
    using Work = OrderedWork<const ChildEntry*, std::vector<ucb::ContentEvent>>;
    const Work::Pace aPace
        = rInfo.Recursion == plixo::SearchRecursion::ONE_LEVEL ? Work::Pace() : Work::Pace { 0, 1 };
    Work aWork(
        [&](const ChildEntry* const& pChild) {
            KeptMatches aKept;
            pChild->pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
            return std::move(aKept.aEvents);
        },
        [&](std::vector<ucb::ContentEvent>& rFound) {
            for (ucb::ContentEvent& rEvent : rFound)
                reportMatch(pOrigin, rEvent, pTask);
        },
        aPace);
    for (const ChildEntry& rChild : aChildren)
        aWork.add(&rChild);
    aWork.finish();
}

} // namespace com::kel::vona::hierarchy

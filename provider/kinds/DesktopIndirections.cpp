// The targets a search has followed through links and bookmarks on this thread.
#include "kinds/DesktopIndirections.hpp"

#include <vona/Thread.hpp>

namespace com::kel::vona::hierarchy {

namespace {

VONA_STATIC_TLS thread_local std::unordered_set<const DesktopContent*>* t_pFollowed = nullptr;

} // namespace

DesktopIndirections::DesktopIndirections(const DesktopContent* pTarget)
    : m_bOwner(t_pFollowed == nullptr)
{
    if (m_bOwner)
        t_pFollowed = new std::unordered_set<const DesktopContent*>;
    m_bFirstVisit = t_pFollowed->insert(pTarget).second;
}

bool DesktopIndirections::following() { return t_pFollowed != nullptr; }

DesktopIndirections::~DesktopIndirections()
{
    if (m_bOwner) {
        delete t_pFollowed;
        t_pFollowed = nullptr;
    }
}

} // namespace com::kel::vona::hierarchy

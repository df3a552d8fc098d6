// Progress reports and the abort check of a long copy.
#include "CopyControl.hpp"

#include <algorithm>
#include <utility>

namespace com::kel::vona::hierarchy::filehelper {

CopyControl::CopyControl(Progress aProgress, AbortCheck aAborted, std::uint64_t nTotal)
    : m_aProgress(std::move(aProgress))
    , m_aAborted(std::move(aAborted))
    , m_nTotal(nTotal)
{
}

void CopyControl::copied(std::uint64_t nBytes)
{
    m_nDone += nBytes;
    // Files that grew while being copied must not show more than all.
    m_nTotal = std::max(m_nTotal, m_nDone);
    if (m_aProgress)
        m_aProgress(m_nDone, m_nTotal);
}

} // namespace com::kel::vona::hierarchy::filehelper

// Progress reports and the abort flag of a long copy.
#include "CopyControl.hpp"

#include <algorithm>
#include <utility>

namespace com::kel::vona::hierarchy::filehelper {

CopyControl::CopyControl(Progress aProgress, const std::atomic<bool>* pAbort, std::uint64_t nTotal)
    : m_aProgress(std::move(aProgress))
    , m_pAbort(pAbort)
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

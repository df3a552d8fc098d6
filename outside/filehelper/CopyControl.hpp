#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace com::kel::vona::hierarchy::filehelper {

// What a long copy reports and obeys: bytes done out of a total known in
// advance, and a flag another thread may set to stop it.
class CopyControl {
public:
    using Progress = std::function<void(std::uint64_t nDone, std::uint64_t nTotal)>;

    CopyControl(Progress aProgress, const std::atomic<bool>* pAbort, std::uint64_t nTotal);

    bool aborted() const { return m_pAbort && m_pAbort->load(std::memory_order_relaxed); }
    void copied(std::uint64_t nBytes);

private:
    Progress m_aProgress;
    const std::atomic<bool>* m_pAbort;
    std::uint64_t m_nTotal;
    std::uint64_t m_nDone = 0;
};

} // namespace com::kel::vona::hierarchy::filehelper

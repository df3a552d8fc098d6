#pragma once

#include <cstdint>
#include <functional>

namespace com::kel::vona::hierarchy::filehelper {

// What a long copy reports and obeys: bytes done out of a total known in
// advance, and a check that says when to stop.
class CopyControl {
public:
    using Progress = std::function<void(std::uint64_t nDone, std::uint64_t nTotal)>;
    using AbortCheck = std::function<bool()>;

    CopyControl(Progress aProgress, AbortCheck aAborted, std::uint64_t nTotal);

    bool aborted() const { return m_aAborted && m_aAborted(); }
    void copied(std::uint64_t nBytes);

private:
    Progress m_aProgress;
    AbortCheck m_aAborted;
    std::uint64_t m_nTotal;
    std::uint64_t m_nDone = 0;
};

} // namespace com::kel::vona::hierarchy::filehelper

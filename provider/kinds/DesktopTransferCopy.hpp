#pragma once

#include <vona/Types.hpp>

#include <cerrno>
#include <string>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopCommandTask;

// The work of a folder's transfer: a rename where it can, else a copy (across
// file systems, and for a transfer that keeps its source). The copy shows its
// progress through the task environment's progress handler, where it has one,
// and stops when the task is aborted; a move then removes from the source
// exactly what was copied, never what changed since.
class DesktopTransferCopy {
public:
    enum class Outcome {
        DONE, // the item is at the target (and, for a move, gone from the source)
        REFUSED, // nothing changed, nothing reported yet; refusal() tells why
        FAILED // reported to the interaction handler, the task aborted
    };

    explicit DesktopTransferCopy(DesktopCommandTask* pTask)
        : m_pTask(pTask)
    {
    }

    Outcome transfer(const std::string& rTarget, const std::string& rSource, bool bMove);
    // After REFUSED: the system error of the refused rename or copy.
    Int32 refusal() const { return m_nRefusal; }

    // The system errors of what a transfer refuses whatever the way: a taken
    // target, a missing source, a folder into itself.
    static bool isRefusal(Int32 nError)
    {
        return nError == EEXIST || nError == ENOENT || nError == EINVAL;
    }

private:
    void failCopy(Int32 nError, const std::string& rFailedEntry);
    void failRemoval(const std::vector<std::string>& rLeftInPlace);

    DesktopCommandTask* m_pTask;
    Int32 m_nRefusal = 0;
};

} // namespace com::kel::vona::hierarchy

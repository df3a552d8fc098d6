#pragma once

#include <vona/Types.hpp>

#include <cerrno>
#include <string>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopCommandTask;

// The part of a folder's transfer that copies: across file systems, where a
// rename cannot move the item, and for a transfer that keeps its source.
// The copy shows its progress through the task environment's progress
// handler, where it has one, and stops when the task is aborted; a move then
// removes from the source exactly what was copied, never what changed since.
class DesktopTransferCopy {
public:
    enum class Outcome {
        DONE, // the item is at the target (and, for a move, gone from the source)
        REFUSED, // what a move refuses as well (a taken target, a missing source,
                 // a folder into itself): nothing changed, nothing reported yet
        FAILED // reported to the interaction handler, the task aborted
    };

    explicit DesktopTransferCopy(DesktopCommandTask* pTask)
        : m_pTask(pTask)
    {
    }

    Outcome transfer(const std::string& rTarget, const std::string& rSource, bool bMove);

    // The system errors of what a transfer refuses (see REFUSED).
    static bool isRefusal(Int32 nError)
    {
        return nError == EEXIST || nError == ENOENT || nError == EINVAL;
    }

private:
    void failCopy(Int32 nError);
    void failRemoval(const std::vector<std::string>& rLeftInPlace);

    DesktopCommandTask* m_pTask;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <string>

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

// Points an existing symbolic link at a new target. The new link is made
// beside the old one under a temporary name (guarded by a lock file, within
// NAME_MAX for any link name) and renamed over it, so the link is never
// missing: on any failure the old link stays as it was, and a file that has
// taken the link's place is never replaced (EINVAL). What a process killed
// meanwhile left in the folder is removed by the next repointing there.
class LinkReplacement {
public:
    LinkReplacement() = delete;

    // 0, or the system error number; paths are 8-bit (system encoding).
    static vona::Int32 repoint(const std::string& rLinkPath, const std::string& rTarget);
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <map>
#include <string>

namespace com::kel::vona::test {

// Relative path ("" for the root itself) -> type, mode, mtime and contents
// or link target of every entry below a folder; equal snapshots mean a
// faithful copy or an untouched tree.
using Snapshot = std::map<std::string, std::string>;

// One entry's line of a snapshot, "missing" when nothing is there.
std::string describe(const std::string& rPath);
Snapshot snapshot(const std::string& rRoot);

} // namespace com::kel::vona::test

#pragma once

#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// Names of items under construction start with ".vona-tmp-", so that a
// leftover from a crash is recognisable as ours. A name made for a target
// also carries (the start of) the target's name, so that the next write of
// that target can find what an earlier one left.
std::string temporaryName();
std::string temporaryNameFor(const std::string& rTargetName);
bool isTemporaryName(const std::string& rName);
bool isTemporaryNameFor(const std::string& rName, const std::string& rTargetName);

} // namespace com::kel::vona::hierarchy::filehelper

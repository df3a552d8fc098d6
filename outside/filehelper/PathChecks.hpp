#pragma once

#include <vona/FileDescriptor.hpp>

#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// The path made absolute against the working folder and normalized; empty for a relative path
// when the working folder is gone.
std::string absolutePath(const std::string& rPath);
// Whether rDestination lies inside the directory rSource, where moving or
// copying it would put the item into itself. Judged on the real path of the
// destination's deepest existing ancestor, so links cannot hide it.
bool wouldNest(const std::string& rDestination, const std::string& rSource);
// The directory that holds the item, opened for the *at calls on it.
FileDescriptor openParent(const std::string& rPath);

} // namespace com::kel::vona::hierarchy::filehelper

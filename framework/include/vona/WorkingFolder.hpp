#pragma once

/// @file
/// The process's working folder.

#include <string>

namespace com::kel::vona {

/// The working folder of the process, however long its path: 0 with the path in rPath, or the
/// error number and rPath empty: ENOENT when the folder has been removed, EACCES when a folder
/// above it may not be searched. Nothing else stands in for it: a relative path in a folder that
/// is gone names nothing.
int workingFolder(std::string& rPath);

} // namespace com::kel::vona

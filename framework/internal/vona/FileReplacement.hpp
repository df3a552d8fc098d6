#pragma once

#include <sys/types.h>

#include <string>

namespace com::kel::vona {

// Small whole-file helpers for the framework's and its services' own files. Each returns 0 or
// the system error number.

// The name of the new file while it is written: the file's name + ".XXXXXX" beside it (the
// trash's journal knows temporaries by that name), or the same hidden behind a leading dot, so
// that a listing of the folder meanwhile shows no extra item.
enum class ReplacementName { Beside, Hidden };

// Replaces the file at rPath by rData: the data goes to a new file beside it, reaches the disk
// and is then renamed over the old one, so that the file is always either the old or the new
// whole. An existing file keeps its permission bits; a new one gets nNewMode.
int replaceFile(const std::string& rPath, const std::string& rData, mode_t nNewMode,
    ReplacementName eName = ReplacementName::Beside);
// The same for the file rName of the open folder nFolder (or AT_FDCWD and a path): the folder's
// path is not looked up again, so that a folder swapped for a link since it was opened is not
// followed.
int replaceFileAt(int nFolder, const std::string& rName, const std::string& rData, mode_t nNewMode,
    ReplacementName eName = ReplacementName::Beside);

// Makes the directory and every missing parent of it with nMode.
int makeDirectories(const std::string& rPath, mode_t nMode);

} // namespace com::kel::vona

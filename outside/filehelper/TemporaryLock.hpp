#pragma once

#include <functional>
#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// An item under construction is locked (flock) by its writer from its
// creation until it is renamed into place or removed; one whose lock can be
// taken was left by a writer that died.

// Locks the newly created item open as nFd under rName in nDirFd. 0 when it
// is locked and still at its name; EEXIST when a cleaner removed it between
// creation and lock (the caller starts anew under another name). Where the
// file system has no locks it is used unlocked: a cleaner might then take
// it, and the final rename fails, safely.
int lockCreated(int nDirFd, const std::string& rName, int nFd);

// Removes the abandoned items of nDirFd whose names rIsCandidate accepts:
// regular files and directories (with their contents) that can be locked.
void removeAbandoned(int nDirFd, const std::function<bool(const std::string&)>& rIsCandidate);

} // namespace com::kel::vona::hierarchy::filehelper

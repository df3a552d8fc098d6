#pragma once

#include <sys/stat.h>

namespace com::kel::vona::hierarchy::filehelper {

// What a copy or a replacement of a file carries over besides the data, as
// cp -a does where the process may.

// A process may not give a file away (EPERM) and some owners cannot be
// written at all (EINVAL): then the new file stays the process's own.
bool isOwnerRefused(int nError);
// Gives nFd rStat's owner and group where the process may and says which
// permission bits it may then keep: set-ID bits only with the owner and
// group they were meant for.
int keepOwner(int nFd, const struct stat& rStat, mode_t& rMode);
// The same for the entry pName of nDir, never following a link there (for
// the kinds of entry that cannot be opened: links, pipes, sockets, devices).
int keepOwnerAt(int nDir, const char* pName, const struct stat& rStat, mode_t& rMode);
// Copies the user extended attributes of nIn to nOut; where either file
// system has none, there is nothing to carry over.
int copyUserAttributes(int nIn, int nOut);

} // namespace com::kel::vona::hierarchy::filehelper

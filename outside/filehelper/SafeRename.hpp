#pragma once

namespace com::kel::vona::hierarchy::filehelper {

// Renames without ever replacing what is at the new name: 0, EEXIST when the
// new name is taken, or another error number (EXDEV across file systems).
int renameNoReplace(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName);
// The same promise where the kernel or file system lacks RENAME_NOREPLACE:
// a file moves by link and unlink, a directory by an exclusive mkdir of the
// new name and a rename onto that empty directory.
int renameNoReplaceWithoutFlag(
    int nOldDir, const char* pOldName, int nNewDir, const char* pNewName);

} // namespace com::kel::vona::hierarchy::filehelper

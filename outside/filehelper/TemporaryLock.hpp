#pragma once

#include <vona/FileDescriptor.hpp>

#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// Guards an item under construction: before the item is made, a lock file
// beside it is created, locked (flock) and given a record of what the item
// will be; the writer holds the lock until the item is renamed into place
// or removed, then removes the lock file. A cleaner takes for abandoned only
// an item that such a lock file names and whose lock it can take, so a
// user's file that merely looks like ours is never touched.
class TemporaryLock {
public:
    // What the item may be: a cleaner removes nothing of another type, and a
    // directory only for a copy.
    enum class Kind { File, Link, Copy };

    TemporaryLock() = default;
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
    ~TemporaryLock() { release(); }

    // Creates and locks a lock file in nDirFd for an item to be made for
    // rTargetName; 0 or the error number. nDirFd must stay open while the
    // lock is held.
    int create(int nDirFd, const std::string& rTargetName, Kind eKind);
    // The name under which to make the item.
    const std::string& itemName() const { return m_aItemName; }
    // The item is in place or gone: removes the lock file and lets go.
    void release();

private:
    int createOnce(int nDirFd, const std::string& rTargetName, Kind eKind);
    // The lock file rLockName holding rRecord, locked, in rFd: made nameless and linked whole
    // (ENOTSUP where the file system or the process cannot), or made and then written.
    static int linkLockFile(
        int nDirFd, const std::string& rLockName, const std::string& rRecord, FileDescriptor& rFd);
    static int makeLockFile(
        int nDirFd, const std::string& rLockName, const std::string& rRecord, FileDescriptor& rFd);

    int m_nDirFd = -1;
    FileDescriptor m_aFd;
    std::string m_aLockName;
    std::string m_aItemName;
};

// Removes from nDirFd what writers that died left: every item named by a
// lock file of ours whose lock can be taken (if it is of the kind the lock
// file records), and the lock file itself. A file of a lock's name that
// records no item of that name is not ours and stays.
void removeAbandoned(int nDirFd);

} // namespace com::kel::vona::hierarchy::filehelper

#pragma once

#include <vona/FileDescriptor.hpp>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace com::kel::vona::hierarchy::filehelper {

// Where an item is or is to be: its path, and where the caller has it open already, the folder
// that holds it. A given folder is used in place of the path's folders, which are then never
// looked up again: one swapped for a link after the caller checked it is not followed. The path
// still names the item in checks and messages.
class ItemPlace {
public:
    // nFolder: the open folder of the item, borrowed (the caller keeps it open), or -1.
    explicit ItemPlace(std::string aPath, int nFolder = -1);

    const std::string& path() const { return m_aPath; }
    std::string name() const;
    bool hasFolder() const { return m_nFolder >= 0; }
    // The item for the *at calls: its given folder and its name, else the path itself.
    int at() const { return hasFolder() ? m_nFolder : AT_FDCWD; }
    std::string atName() const { return hasFolder() ? name() : m_aPath; }
    // The folder that holds the item, opened for the *at calls on it (a descriptor of its own).
    FileDescriptor openFolder() const;
    // The item's own status, links not followed: 0 or the error.
    int status(struct stat& rStatus) const;

private:
    std::string m_aPath;
    int m_nFolder;
};

// Renames the item at rFrom to rTo, which must be free, making the missing parents of a
// destination whose folder is not given: 0 or the error (EEXIST: taken; EINVAL: a folder into
// itself), nothing changed.
int renameItem(const ItemPlace& rFrom, const ItemPlace& rTo);

} // namespace com::kel::vona::hierarchy::filehelper

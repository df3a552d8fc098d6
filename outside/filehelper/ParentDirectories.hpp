#pragma once

#include <string>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

// Makes the missing parent directories of a path and can take back exactly
// those it made.
class ParentDirectories {
public:
    // 0 when the parent of rItemPath is a directory afterwards, else the error.
    int create(const std::string& rItemPath);
    // Removes the directories this made, newest first, as far as they are
    // still empty.
    void rollback();

private:
    int createDirectory(const std::string& rDir);

    std::vector<std::string> m_aMade;
};

} // namespace com::kel::vona::hierarchy::filehelper

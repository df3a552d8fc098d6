#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <vona/Types.hpp>

namespace com::kel::vona {
class DirectoryReader;
}

namespace com::kel::vona::hierarchy {

// The names in a directory, read once, with the directory kept open so that the status of an
// entry is taken relative to it instead of walking the whole path again for every entry.
class DirectoryListing {
public:
    // Reads the entries of rDir (8-bit path), leaving out "." and "..".
    explicit DirectoryListing(const std::string& rDir);
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing();

    // 0 when the whole directory was read, else the error; the names are then empty.
    vona::Int32 error() const { return m_nError; }
    std::vector<std::string>& names() { return m_aNames; }
    const std::vector<std::string>& names() const { return m_aNames; }
    // The lstat record of the entry called rName; false when it has gone or cannot be read.
    bool statusOf(const std::string& rName, struct stat& rStatus) const;

private:
    std::unique_ptr<DirectoryReader> m_pReader;
    vona::Int32 m_nError = 0;
    std::vector<std::string> m_aNames;
};

} // namespace com::kel::vona::hierarchy

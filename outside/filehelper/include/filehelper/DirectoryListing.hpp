#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <vona/Types.hpp>

namespace com::kel::vona {
class DirectoryReader;
}

namespace com::kel::vona::hierarchy {

// The names in a directory, read once into one buffer, with the directory kept open so that the
// status of an entry is taken relative to it instead of walking the whole path again for every
// entry. Read on the thread that made it, except for the statuses, which any thread may take
// (those of a large directory are taken on several at once).
class DirectoryListing {
public:
    // Reads the entries of rDir (8-bit path), leaving out "." and "..", in the directory's order.
    explicit DirectoryListing(const std::string& rDir);
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing();

    // 0 when the whole directory was read, else the error; there are then no names.
    vona::Int32 error() const { return m_nError; }
    std::size_t size() const { return m_aStarts.size(); }
    // The name of entry i; a zero byte follows it.
    std::string_view name(std::size_t i) const
    {
        return std::string_view(m_aText.data() + m_aStarts[i],
            (i + 1 < m_aStarts.size() ? m_aStarts[i + 1] : m_aText.size()) - m_aStarts[i] - 1);
    }
    // The lstat record of entry i, taken now; false when it has gone or cannot be read.
    bool statusOf(std::size_t i, struct stat& rStatus) const;
    // The file type bits (S_IFDIR, S_IFREG...) the directory gave for entry i, 0 where it gave
    // none (some file systems leave it unknown): then only the status tells.
    mode_t typeOf(std::size_t i) const;
    // Whether this process may look up the entries (search the directory): one it may read but
    // not search lists names whose statuses nobody can take.
    bool entriesReachable() const;

    // The names as strings, made at the first call.
    std::vector<std::string>& names();
    const std::vector<std::string>& names() const;

private:
    std::unique_ptr<DirectoryReader> m_pReader;
    vona::Int32 m_nError = 0;
    // Every name with its zero byte, one after the other, and where each starts.
    std::vector<char> m_aText;
    std::vector<std::size_t> m_aStarts;
    std::vector<unsigned char> m_aTypes; // each entry's d_type
    mutable std::vector<std::string> m_aNames;
    mutable bool m_bNamesMade = false;
};

} // namespace com::kel::vona::hierarchy

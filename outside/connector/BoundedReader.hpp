#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace com::kel::vona::hierarchy {

// Reads small files that anyone may have put in the user's way (desktop entries, settings,
// icons): only regular files, opened without blocking, and never more than a given number of
// bytes, so that a FIFO or a huge file cannot stall or exhaust the caller.
class BoundedReader {
public:
    enum class Links { Follow, Refuse };

    // The first nLimit bytes of the file, or nothing when it cannot be opened or is no regular
    // file (with Links::Refuse a symbolic link counts as no regular file).
    static std::optional<std::string> read(
        const std::string& rPath, std::size_t nLimit, Links eLinks);

    // Like read, but a file longer than nLimit gives nothing instead of its beginning.
    static std::optional<std::string> readWhole(
        const std::string& rPath, std::size_t nLimit, Links eLinks);
};

} // namespace com::kel::vona::hierarchy

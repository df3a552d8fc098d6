#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace com::kel::vona {

// Reads small files that anyone may have put in the way (settings, records, desktop entries,
// icons): only regular files, opened without blocking, and never more than a given number of
// bytes, so that a FIFO or a huge file can neither stall nor exhaust the reader.
class BoundedReader {
public:
    enum class Links { Follow, Refuse };

    // The whole file into rData: 0, or the error number: EINVAL for what is no regular file (with
    // Links::Refuse a symbolic link too), EFBIG for a file of more than nLimit bytes, whose first
    // nLimit bytes rData then holds; after any other error rData is empty.
    static int read(const std::string& rPath, std::string& rData, std::size_t nLimit, Links eLinks);
    // The same for the file rName of the open folder nFolder (or AT_FDCWD and a path).
    static int read(int nFolder, const std::string& rName, std::string& rData, std::size_t nLimit,
        Links eLinks);
    // The same for a file already open, from where its offset stands.
    static int read(int nFd, std::string& rData, std::size_t nLimit);

    // The whole file, or nothing when it cannot be read or is longer than nLimit.
    static std::optional<std::string> readWhole(
        const std::string& rPath, std::size_t nLimit, Links eLinks);
    // Its first nLimit bytes, or nothing when it cannot be read.
    static std::optional<std::string> readStart(
        const std::string& rPath, std::size_t nLimit, Links eLinks);
};

} // namespace com::kel::vona

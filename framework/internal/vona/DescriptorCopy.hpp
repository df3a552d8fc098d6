#pragma once

#include <cstddef>
#include <sys/types.h>

namespace com::kel::vona {

// Moves bytes from one open descriptor to another inside the kernel, so that they never pass
// through the process: copy_file_range between regular files (a reflinking file system shares
// the blocks), splice when either end is a pipe, sendfile from a file to anything else; input of
// any other kind (a terminal, a device) is left to reads and writes. It reads and writes
// at the descriptors' own offsets and advances them by exactly what it moved, so plain reads and
// writes can always carry on from where it stopped. It owns neither descriptor.
class DescriptorCopy {
public:
    DescriptorCopy(int nIn, int nOut);
    // The same where the kinds of both ends (S_IFREG, S_IFIFO, ...) are known already.
    DescriptorCopy(int nIn, mode_t nInKind, int nOut, mode_t nOutKind);

    // Moves up to nMax bytes and returns how many; 0 once this way is done. That is at the end
    // of the input, where the kernel cannot move these descriptors' bytes (another file system,
    // an appending output, a terminal) and after any failure: the caller then goes on with reads
    // and writes, which confirm the end (some files show no data to the kernel's copy yet have
    // some to read) or meet the failure again and report it as their own.
    std::size_t move(std::size_t nMax);

private:
    enum class Way { CopyRange, Splice, SendFile, Done };

    long moveOnce(std::size_t nMax) const;

    int m_nIn;
    int m_nOut;
    Way m_eWay;
};

} // namespace com::kel::vona

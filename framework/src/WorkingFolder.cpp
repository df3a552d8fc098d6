// The working folder, with a buffer that grows to its path.
#include <vona/WorkingFolder.hpp>

#include <unistd.h>

#include <cerrno>

namespace com::kel::vona {

namespace {

// Far beyond any path the kernel walks, yet a bound on what one call may ask for.
constexpr std::size_t MAX_PATH_BYTES = std::size_t(1) << 24;

} // namespace

int workingFolder(std::string& rPath)
{
    rPath.assign(4096, '\0');
    while (!::getcwd(rPath.data(), rPath.size())) {
        const int nError = errno;
        if (nError != ERANGE || rPath.size() >= MAX_PATH_BYTES) {
            rPath.clear();
            return nError;
        }
        rPath.assign(rPath.size() * 2, '\0');
    }
    // Linux marks a folder it cannot name from the process's root as "(unreachable)/...".
    if (rPath[0] != '/') {
        rPath.clear();
        return ENOENT;
    }
    rPath.resize(rPath.find('\0'));
    return 0;
}

} // namespace com::kel::vona

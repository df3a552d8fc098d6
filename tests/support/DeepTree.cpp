// Trees deeper than any path can name, and a low limit on descriptors.
#include "support/DeepTree.hpp"

#include <vona/FileDescriptor.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {

void makeDeepTree(const std::string& rTop, int nDepth)
{
    constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    FileDescriptor aDir(::open(rTop.c_str(), nDirectoryFlags));
    for (int nLevel = 0; nLevel < nDepth && aDir.valid(); ++nLevel) {
        FileDescriptor aFile(::openat(aDir.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (nLevel == nDepth - 1) {
            EXPECT_EQ(::write(aFile.get(), "deepest", nDeepestFileSize), ssize_t(nDeepestFileSize));
        } else {
            EXPECT_EQ(::mkdirat(aDir.get(), "d", 0755), 0);
        }
        aDir = FileDescriptor(::openat(aDir.get(), "d", nDirectoryFlags));
    }
}

FewDescriptors::FewDescriptors(rlim_t nLimit)
{
    ::getrlimit(RLIMIT_NOFILE, &m_aSaved);
    struct rlimit aFew = m_aSaved;
    aFew.rlim_cur = nLimit;
    ::setrlimit(RLIMIT_NOFILE, &aFew);
}

FewDescriptors::~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_aSaved); }

} // namespace com::kel::vona::test

// Reading small files within a bound, refusing what is no regular file.
#include <gtest/gtest.h>

#include "support/TempTree.hpp"

#include <vona/BoundedReader.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace com::kel::vona;
using com::kel::vona::test::TempTree;

namespace {

// Real files, links, pipes and folders in a temporary tree, or a file from /proc, are read and
// both the text and the error are checked. The read function answers 0 or an errno value and
// replaces the string it is given, while readWhole and readStart answer an optional text that is
// empty on failure. The bound counts bytes.
constexpr auto FOLLOW = BoundedReader::Links::Follow;
constexpr auto REFUSE = BoundedReader::Links::Refuse;

class BoundedReaderTest : public testing::Test {
protected:
    TempTree m_aTree;
};

TEST_F(BoundedReaderTest, AFileWithinTheBoundIsReadWhole)
{
    const std::string aLarge(100000, 'x');
    const std::pair<std::string, std::size_t> aCases[] = {
        { "", 10 }, { "abc", 10 }, { "abcdefghij", 10 }, // exactly the bound
        { aLarge, aLarge.size() }, // more than one buffer's worth
    };
    for (const auto& [rContents, nLimit] : aCases) {
        const std::string aPath = m_aTree.writeFile("f", rContents);
        // The old text shows that a read replaces the string rather than appending; for the empty
        // file it must end up as "".
        std::string aData = "old";
        EXPECT_EQ(BoundedReader::read(aPath, aData, nLimit, FOLLOW), 0);
        EXPECT_EQ(aData, rContents);
        EXPECT_EQ(BoundedReader::readWhole(aPath, nLimit, FOLLOW), rContents);
    }
}

// Files of the kernel's own (/proc) say they are empty and are not.
TEST_F(BoundedReaderTest, AFileLongerThanItsStatusSaysIsReadWhole)
{
    const std::string aPath = "/proc/self/cmdline";
    struct stat aStatus;
    if (::stat(aPath.c_str(), &aStatus) != 0 || aStatus.st_size != 0)
        GTEST_SKIP() << "no /proc that reports its files empty";
    std::string aExpected;
    {
        // The expected bytes come from plain reads until one gives nothing, since st_size is 0
        // here and no guide to the length.
        const int nFd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(nFd, 0);
        char aChunk[64];
        for (ssize_t n; (n = ::read(nFd, aChunk, sizeof aChunk)) > 0;)
            aExpected.append(aChunk, std::size_t(n));
        ::close(nFd);
    }
    // With nothing to expect, a reader that believed the size of 0 would pass too.
    ASSERT_FALSE(aExpected.empty());
    std::string aData;
    EXPECT_EQ(BoundedReader::read(aPath, aData, 1 << 20, FOLLOW), 0);
    EXPECT_EQ(aData, aExpected);
    EXPECT_EQ(BoundedReader::readStart(aPath, 3, FOLLOW), aExpected.substr(0, 3));
}

TEST_F(BoundedReaderTest, AFileBeyondTheBoundGivesItsStartAndEFBIG)
{
    // Eleven bytes against a bound of 10: read keeps the first ten and says EFBIG, readWhole gives
    // no text at all. For readStart the number is only where to cut, so 4 gives "abcd" without an
    // error.
    const std::string aPath = m_aTree.writeFile("f", "abcdefghijk");
    std::string aData;
    EXPECT_EQ(BoundedReader::read(aPath, aData, 10, FOLLOW), EFBIG);
    EXPECT_EQ(aData, "abcdefghij");
    EXPECT_EQ(BoundedReader::readWhole(aPath, 10, FOLLOW), std::nullopt);
    EXPECT_EQ(BoundedReader::readStart(aPath, 4, FOLLOW), "abcd");
}

TEST_F(BoundedReaderTest, WhatIsNoRegularFileIsRefusedWithoutBlocking)
{
    const std::string aTarget = m_aTree.writeFile("target", "inside");
    const std::string aLink = m_aTree.path("link");
    ASSERT_EQ(::symlink(aTarget.c_str(), aLink.c_str()), 0);
    const std::string aFifo = m_aTree.path("fifo");
    // The pipe has no writer, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(aFifo.c_str(), 0600), 0);
    const std::string aFolder = m_aTree.makeDir("folder");

    const std::tuple<std::string, BoundedReader::Links, int> aCases[] = {
        { aLink, REFUSE, EINVAL },
        { aFifo, FOLLOW, EINVAL },
        { aFolder, FOLLOW, EINVAL },
        { m_aTree.path("missing"), FOLLOW, ENOENT },
    };
    for (const auto& [rPath, eLinks, nError] : aCases) {
        // A failed read must also clear the old text, so that a caller cannot take it for the
        // file's.
        std::string aData = "old";
        EXPECT_EQ(BoundedReader::read(rPath, aData, 100, eLinks), nError) << rPath;
        EXPECT_EQ(aData, "");
        EXPECT_EQ(BoundedReader::readStart(rPath, 100, eLinks), std::nullopt);
    }
    // The link refused above is read through to its target once links may be followed.
    EXPECT_EQ(BoundedReader::readWhole(aLink, 100, FOLLOW), "inside");
}

TEST_F(BoundedReaderTest, AnOpenFileIsReadFromItsOffset)
{
    const std::string aPath = m_aTree.writeFile("f", "headbody");
    const int nFd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nFd, 0);
    // Offset 4 is just past "head", so reading by descriptor must start there and not go back to
    // the beginning.
    ASSERT_EQ(::lseek(nFd, 4, SEEK_SET), 4);
    std::string aData;
    EXPECT_EQ(BoundedReader::read(nFd, aData, 100), 0);
    EXPECT_EQ(aData, "body");
    ::close(nFd);
}

} // namespace

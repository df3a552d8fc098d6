// The file output stream: safe replacement keeping the old file, modes and owners, failures.
#include "support/ProtectedSymlinks.hpp"
#include "support/TempTree.hpp"
#include <filehelper/FileOutStream.hpp>
#include <filehelper/file_helper.hpp>
#include <vona/SystemError.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace com::kel::vona;
using com::kel::vona::hierarchy::file_helper;
using com::kel::vona::hierarchy::FileOutStream;
using com::kel::vona::test::protectSymlinks;
using com::kel::vona::test::TempTree;

namespace {

// Copies the text without a final zero, so just the visible characters reach the file.
Sequence<Int8> bytes(const std::string& rText)
{
    return Sequence<Int8>(reinterpret_cast<const Int8*>(rText.data()), Int32(rText.size()));
}

// Sorted for comparison with literal lists. The tests use it to prove that no temporary or lock
// file remains beside the target.
std::vector<std::string> listing(const std::string& rDir)
{
    std::vector<std::string> aNames;
    EXPECT_EQ(file_helper::readDirectory(rDir, aNames), 0);
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

// Follows links, and masks out the file type while keeping the set-ID and sticky bits next to the
// permissions.
mode_t modeOf(const std::string& rPath)
{
    struct stat aStat;
    EXPECT_EQ(::stat(rPath.c_str(), &aStat), 0) << rPath;
    return aStat.st_mode & 07777;
}

// For streams that must open; the failure tests construct theirs directly, as this helper would
// record an error for them.
Reference<FileOutStream> openStream(const std::string& rPath)
{
    Reference<FileOutStream> xStream(new FileOutStream(rPath));
    EXPECT_TRUE(xStream->isOpen())
        << rPath << ": " << com::kel::vona::systemErrorText(xStream->getError());
    return xStream;
}

// The umask belongs to the whole process. Each test runs with 022, so that expected modes do not
// depend on the caller's setting, and the former value is put back afterwards.
class FileOutStreamTest : public ::testing::Test {
protected:
    void SetUp() override { m_nUmask = ::umask(022); }
    void TearDown() override { ::umask(m_nUmask); }

    TempTree tree;
    mode_t m_nUmask = 0;
};

TEST_F(FileOutStreamTest, NewFileGetsUmaskMode)
{
    const std::string aDir = tree.makeDir("d");
    {
        const Reference<FileOutStream> xStream = openStream(aDir + "/new.url");
        xStream->writeBytes(bytes("[InternetShortcut]\r\n"));
        xStream->writeBytes(bytes("URL=x\r\n"));
        xStream->closeOutput();
        // A second close after a successful one does nothing and does not throw, whereas writing
        // to the closed stream does.
        xStream->closeOutput();
        EXPECT_FALSE(xStream->isOpen());
        EXPECT_THROW(xStream->writeBytes(bytes("more")), io::NotConnectedException);
    }
    EXPECT_EQ(tree.readFile("d/new.url"), "[InternetShortcut]\r\nURL=x\r\n");
    // 0666 without the bits of umask 022 gives 0644; a stricter mode used for a temporary file
    // must not remain on the result.
    EXPECT_EQ(modeOf(aDir + "/new.url"), 0644u);
    EXPECT_EQ(listing(aDir), std::vector<std::string> { "new.url" });
}

TEST_F(FileOutStreamTest, ReplacementKeepsPermissionsAndOldFileUntilClose)
{
    const std::string aFile = tree.writeFile("d/doc", "old contents");
    // Differs from the 0644 that a new file would get, so the check at the end shows that the mode
    // came from the old file.
    ASSERT_EQ(::chmod(aFile.c_str(), 0640), 0);
    const Reference<FileOutStream> xStream = openStream(aFile);
    xStream->writeBytes(bytes("new"));
    EXPECT_EQ(tree.readFile("d/doc"), "old contents"); // readers never see a partial file
    xStream->closeOutput();
    EXPECT_EQ(tree.readFile("d/doc"), "new");
    EXPECT_EQ(modeOf(aFile), 0640u);
    EXPECT_EQ(listing(tree.path("d")), std::vector<std::string> { "doc" });
}

// As cp -a would: owner and group where the process may set them (root
// may), and the user extended attributes, so that a rewrite by root does not
// lock the owner out of their file.
TEST_F(FileOutStreamTest, ReplacementKeepsOwnerGroupAndUserAttributes)
{
    const std::string aFile = tree.writeFile("d/doc", "old contents");
    ASSERT_EQ(::chmod(aFile.c_str(), 02640), 0);
    // Not every file system accepts user attributes. If setting them fails, the attribute checks
    // below are left out and the rest of the test still counts.
    const bool bAttributes = ::setxattr(aFile.c_str(), "user.origin", "scanner", 7, 0) == 0
        && ::setxattr(aFile.c_str(), "user.empty", "", 0, 0) == 0;
    const bool bRoot = ::geteuid() == 0;
    if (bRoot) {
        ASSERT_EQ(::chown(aFile.c_str(), 65534, 65534), 0);
        // Set again because a change of owner may clear the set-group-ID bit.
        ASSERT_EQ(::chmod(aFile.c_str(), 02640), 0);
    }
    const struct stat aBefore = com::kel::vona::test::lstatOf(aFile);
    {
        const Reference<FileOutStream> xStream = openStream(aFile);
        xStream->writeBytes(bytes("new"));
        xStream->closeOutput();
    }
    EXPECT_EQ(tree.readFile("d/doc"), "new");
    const struct stat aAfter = com::kel::vona::test::lstatOf(aFile);
    EXPECT_NE(aAfter.st_ino, aBefore.st_ino) << "replaced, not rewritten in place";
    EXPECT_EQ(aAfter.st_uid, aBefore.st_uid);
    EXPECT_EQ(aAfter.st_gid, aBefore.st_gid);
    EXPECT_EQ(aAfter.st_mode & 07777, 02640u);
    if (bAttributes) {
        // Zeroed and longer than the value: getxattr adds no terminating zero, which the string
        // comparison needs.
        char aValue[16] = {};
        EXPECT_EQ(::getxattr(aFile.c_str(), "user.origin", aValue, sizeof aValue), 7);
        EXPECT_STREQ(aValue, "scanner");
        // 0 means present with an empty value; a lost attribute would give -1.
        EXPECT_EQ(::getxattr(aFile.c_str(), "user.empty", aValue, sizeof aValue), 0);
    }
}

TEST_F(FileOutStreamTest, InterruptedWriteLeavesTheOldFile)
{
    const std::string aFile = tree.writeFile("d/doc", "old contents");
    {
        // Released at the end of this block without closeOutput. Only closing puts the new data in
        // place, so dropping the stream has to discard it.
        const Reference<FileOutStream> xStream = openStream(aFile);
        xStream->writeBytes(bytes("half of the new"));
        // With the lock file that guards it.
        EXPECT_EQ(listing(tree.path("d")).size(), 3u) << "the new data goes beside the target";
    }
    EXPECT_EQ(tree.readFile("d/doc"), "old contents");
    EXPECT_EQ(listing(tree.path("d")), std::vector<std::string> { "doc" });
}

TEST_F(FileOutStreamTest, FailedWriteThrowsAndLeavesTheOldFile)
{
    // A file size limit makes writes fail, also for root.
    const std::string aFile = tree.writeFile("d/doc", "old contents");
    struct rlimit aOld;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &aOld), 0);
    // The default action of SIGXFSZ ends the process. Once ignored, the write beyond the limit
    // fails with EFBIG instead, which the stream can report.
    const auto pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const Reference<FileOutStream> xStream = openStream(aFile);
    struct rlimit aSmall = aOld;
    // Only the soft limit is lowered, so it may be raised again without privileges. The 8192 bytes
    // written next cannot fit into 4096.
    aSmall.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &aSmall), 0);
    EXPECT_THROW(xStream->writeBytes(bytes(std::string(8192, 'n'))), io::IOException);
    // Lifted before the checks, as the limit holds for every file the process writes, including a
    // report of the test run.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &aOld), 0);
    std::signal(SIGXFSZ, pOldHandler);

    EXPECT_EQ(xStream->getError(), EFBIG);
    EXPECT_THROW(xStream->writeBytes(bytes("x")), io::NotConnectedException);
    // Unlike a repeated close after success, closing after a failed write throws, so a caller that
    // missed the first exception cannot take the file for saved.
    EXPECT_THROW(xStream->closeOutput(), io::NotConnectedException);
    EXPECT_EQ(tree.readFile("d/doc"), "old contents");
    // The stream object is still alive here: the temporary and lock files go when the write fails,
    // not when the object is destroyed.
    EXPECT_EQ(listing(tree.path("d")), std::vector<std::string> { "doc" });
}

TEST_F(FileOutStreamTest, WritesThroughLinks)
{
    tree.writeFile("real/doc", "old");
    tree.makeDir("d");
    ASSERT_EQ(::symlink("../real/doc", tree.path("d/link").c_str()), 0);
    const Reference<FileOutStream> xStream = openStream(tree.path("d/link"));
    xStream->writeBytes(bytes("new"));
    xStream->closeOutput();
    // The link must still be one. Renaming the new file onto d/link itself would have replaced it
    // and left real/doc with the old text.
    EXPECT_EQ(file_helper::resolveLink(tree.path("d/link")), tree.path("real/doc"));
    EXPECT_EQ(tree.readFile("real/doc"), "new");
    EXPECT_EQ(listing(tree.path("real")), std::vector<std::string> { "doc" });
}

TEST_F(FileOutStreamTest, ADanglingLinkGetsItsTargetOnlyOnceWritten)
{
    tree.makeDir("real");
    ASSERT_EQ(::symlink("real/new", tree.path("link").c_str()), 0);
    {
        // Opening succeeds although the target is missing, but must not create it yet, as an
        // ordinary open with creation through the link would.
        const Reference<FileOutStream> xDropped = openStream(tree.path("link"));
        xDropped->writeBytes(bytes("never"));
    }
    EXPECT_EQ(listing(tree.path("real")), std::vector<std::string> {}) << "nothing half made";
    const Reference<FileOutStream> xStream = openStream(tree.path("link"));
    xStream->writeBytes(bytes("new"));
    xStream->closeOutput();
    EXPECT_EQ(tree.readFile("real/new"), "new");
    EXPECT_TRUE(S_ISLNK(com::kel::vona::test::lstatOf(tree.path("link")).st_mode));
}

// A link that another user planted in a sticky world-writable folder is not
// followed (fs.protected_symlinks), also not by root: the file it points at
// stays as it was.
TEST_F(FileOutStreamTest, ALinkTheKernelWillNotFollowIsNotWrittenThrough)
{
    if (::geteuid() != 0 || !protectSymlinks())
        GTEST_SKIP() << "needs root and fs.protected_symlinks";
    const std::string aVictim = tree.writeFile("own/precious", "mine");
    const std::string aLink = tree.makeDir("sticky") + "/planted";
    ASSERT_EQ(::chmod(tree.path("sticky").c_str(), 01777), 0);
    ASSERT_EQ(::symlink(aVictim.c_str(), aLink.c_str()), 0);
    // Changes the owner of the link, not of the file behind it. The kernel follows a link in such
    // a folder only if it belongs to the follower or to the folder's owner; here both are root and
    // the link is not.
    ASSERT_EQ(::lchown(aLink.c_str(), 65534, 65534), 0);

    const Reference<FileOutStream> xStream(new FileOutStream(aLink));
    EXPECT_FALSE(xStream->isOpen());
    EXPECT_EQ(xStream->getError(), EACCES);
    EXPECT_EQ(tree.readFile("own/precious"), "mine");
    EXPECT_EQ(listing(tree.path("own")), std::vector<std::string> { "precious" });
}

TEST_F(FileOutStreamTest, TellsWhyItCouldNotOpen)
{
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    struct Case {
        std::string aPath;
        int nError;
    };
    std::vector<Case> aCases = {
        { tree.path("missing/doc"), ENOENT },
        { tree.makeDir("folder"), EISDIR },
        { tree.path("pipe"), EINVAL },
    };
    if (::geteuid() != 0) { // root may write anything
        // Replacing a file by rename needs write permission only on its folder, so the mode of the
        // file itself has to be checked for this to fail.
        const std::string aReadOnly = tree.writeFile("read-only", "keep");
        EXPECT_EQ(::chmod(aReadOnly.c_str(), 0444), 0);
        aCases.push_back({ aReadOnly, EACCES });
    }
    for (const Case& rCase : aCases) {
        const Reference<FileOutStream> xStream(new FileOutStream(rCase.aPath));
        EXPECT_FALSE(xStream->isOpen()) << rCase.aPath;
        EXPECT_EQ(xStream->getError(), rCase.nError) << rCase.aPath;
        EXPECT_THROW(xStream->writeBytes(bytes("x")), io::NotConnectedException);
    }
    struct stat aStat;
    ASSERT_EQ(::lstat(tree.path("pipe").c_str(), &aStat), 0);
    // A replacement by rename would have turned the pipe into a regular file.
    EXPECT_TRUE(S_ISFIFO(aStat.st_mode));
}

TEST_F(FileOutStreamTest, NextWriteRemovesWhatACrashedWriterLeft)
{
    const std::string aFile = tree.writeFile("d/doc", "old");
    tree.writeFile("d/other", "x");
    // The child leaves through _exit, which runs no destructors, so its files stay behind as after
    // a crash. Its exit status tells the parent whether the stream was still open after the write.
    const pid_t nChild = ::fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        // Dies in the middle of a write, without any clean-up.
        auto* pStream = new FileOutStream(aFile);
        pStream->writeBytes(bytes("partial"));
        ::_exit(pStream->isOpen() ? 0 : 1);
    }
    int nStatus = 0;
    // Waits for the child to end, so that the leftovers counted next belong to a dead writer.
    ASSERT_EQ(::waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    // The temporary file and its lock file.
    ASSERT_EQ(listing(tree.path("d")).size(), 4u) << "the crashed writer left its temporary file";

    // A writer still at work is not disturbed by the next one.
    const Reference<FileOutStream> xFirst = openStream(aFile);
    xFirst->writeBytes(bytes("first"));
    // The first open must have removed the two leftovers: doc and other plus two files for each
    // live writer make 6, whereas 8 would mean that they are still there.
    const Reference<FileOutStream> xSecond = openStream(aFile);
    // doc, other and the two live ones with their lock files
    EXPECT_EQ(listing(tree.path("d")).size(), 6u);
    xSecond->writeBytes(bytes("second"));
    // Each close puts its own complete text in place, so the writer that closes last decides the
    // contents, whichever opened first.
    xFirst->closeOutput();
    EXPECT_EQ(tree.readFile("d/doc"), "first");
    xSecond->closeOutput();
    EXPECT_EQ(tree.readFile("d/doc"), "second");
    // Both writers have removed their temporary and lock files, and the unrelated "other" was
    // never taken for a leftover.
    EXPECT_EQ(listing(tree.path("d")), (std::vector<std::string> { "doc", "other" }));
}

} // namespace

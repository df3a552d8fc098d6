// vdesk cp, and mv across file systems, side by side with mv(1).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempTree.hpp"
#include "support/TreeSnapshot.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// docs/album: files (one of several MiB, one owned by another user where
// the test may set that, one with a second name), a sub-folder, a link, a
// pipe, old times.
void makeAlbum(const std::string& rAlbum)
{
    fs::create_directories(rAlbum + "/sub");
    const auto write = [](const std::string& rPath, const std::string& rBytes) {
        FILE* pFile = std::fopen(rPath.c_str(), "wb");
        ASSERT_NE(pFile, nullptr) << rPath;
        std::fwrite(rBytes.data(), 1, rBytes.size(), pFile);
        std::fclose(pFile);
    };
    write(rAlbum + "/photo.jpg", std::string((1u << 20) + 1, 'p'));
    write(rAlbum + "/sub/note.txt", "note");
    fs::create_symlink("photo.jpg", rAlbum + "/cover");
    fs::create_hard_link(rAlbum + "/photo.jpg", rAlbum + "/sub/same-photo.jpg");
    ASSERT_EQ(::mkfifo((rAlbum + "/sub/pipe").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((rAlbum + "/sub/note.txt").c_str(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((rAlbum + "/sub/note.txt").c_str(), 65534, 65534), 0);
    }
    const struct timespec aTimes[2] = { { 1000000, 0 }, { 1000000, 5 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, (rAlbum + "/photo.jpg").c_str(), aTimes, 0), 0);
}

// Owner and group of every entry, for what the snapshot leaves out.
std::map<std::string, std::string> owners(const std::string& rRoot)
{
    std::map<std::string, std::string> aOwners;
    for (const auto& rEntry : fs::recursive_directory_iterator(rRoot)) {
        // lstat reads a link's own owner, not that of the file it points at.
        struct stat aStat;
        ::lstat(rEntry.path().c_str(), &aStat);
        aOwners[fs::relative(rEntry.path(), rRoot).string()]
            = std::to_string(aStat.st_uid) + ":" + std::to_string(aStat.st_gid);
    }
    return aOwners;
}

class VdeskTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp stands last in the condition, so a folder is made only once the device numbers
        // differ; it writes the final name into aTemplate.
        struct stat aShm, aHere;
        char aTemplate[] = "/dev/shm/vona-vdesk-XXXXXX";
        if (::stat("/dev/shm", &aShm) == 0 && ::stat(m_aTree.root().c_str(), &aHere) == 0
            && aShm.st_dev != aHere.st_dev && ::mkdtemp(aTemplate))
            m_aShm = aTemplate;
    }
    void TearDown() override
    {
        // This folder lies outside m_aTree and must be removed here; TearDown also runs after a
        // failed or skipped test body.
        if (!m_aShm.empty())
            fs::remove_all(m_aShm);
    }

    TempTree m_aTree;
    std::string m_aShm; // on another file system, or empty
};

} // namespace

// From tmpfs to the tree's file system, vdesk mv keeps what mv(1) keeps:
// the entries, modes, times, owners and contents, and leaves no source.
TEST_F(VdeskTransferTest, MoveAcrossFileSystemsEndsAsMvDoes)
{
    if (m_aShm.empty())
        GTEST_SKIP() << "no other file system at /dev/shm";
    makeAlbum(m_aShm + "/album");
    makeAlbum(m_aShm + "/album-for-mv");
    const Snapshot aBefore = snapshot(m_aShm + "/album");
    const Snapshot aBeforeMv = snapshot(m_aShm + "/album-for-mv");
    const auto aOwners = owners(m_aShm + "/album");
    const std::string aDest = m_aTree.makeDir("dest");
    const std::string aCoreutils = m_aTree.makeDir("by-mv");

    VdeskResult aResult = runVdesk({ "mv", m_aShm + "/album", aDest });
    ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
    ASSERT_EQ(
        std::system(("mv '" + m_aShm + "/album-for-mv' '" + aCoreutils + "/album'").c_str()), 0);

    EXPECT_EQ(snapshot(aCoreutils + "/album"), aBeforeMv) << "mv(1) keeps all this";
    EXPECT_EQ(snapshot(aDest + "/album"), aBefore);
    EXPECT_EQ(owners(aDest + "/album"), aOwners);
    EXPECT_EQ(owners(aCoreutils + "/album"), aOwners);
    EXPECT_TRUE(fs::equivalent(aDest + "/album/photo.jpg", aDest + "/album/sub/same-photo.jpg"))
        << "hard links stay links";
    EXPECT_FALSE(fs::exists(m_aShm + "/album"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(aDest), {}),
        std::vector<fs::path> { aDest + "/album" })
        << "nothing but the item in the destination";
}

TEST_F(VdeskTransferTest, CopyKeepsTheSourceAndNeverReplaces)
{
    struct Case {
        const char* pName;
        bool bFromOtherFileSystem;
        std::vector<std::string> aExtra; // after SOURCE FOLDER
        const char* pNewName;
    };
    const Case aCases[] = {
        { "folder", false, {}, "album" },
        { "folder, renamed", false, { "--name", "pictures" }, "pictures" },
        { "from another file system", true, {}, "album" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        if (rCase.bFromOtherFileSystem && m_aShm.empty())
            continue;
        const std::string aAlbum
            = (rCase.bFromOtherFileSystem ? m_aShm : m_aTree.path("docs")) + "/album";
        // This also makes docs, through create_directories.
        makeAlbum(aAlbum);
        const Snapshot aBefore = snapshot(aAlbum);
        const std::string aDest = m_aTree.makeDir("dest");
        std::vector<std::string> aArguments { "cp", aAlbum, aDest };
        aArguments.insert(aArguments.end(), rCase.aExtra.begin(), rCase.aExtra.end());

        VdeskResult aResult = runVdesk(aArguments);
        ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
        EXPECT_EQ(snapshot(aDest + "/" + rCase.pNewName), aBefore);
        EXPECT_EQ(owners(aDest + "/" + rCase.pNewName), owners(aAlbum));
        EXPECT_EQ(snapshot(aAlbum), aBefore);

        // Again: the name is taken now, and nothing is replaced or merged.
        fs::remove(aDest + "/" + rCase.pNewName + "/sub/note.txt");
        // With the note gone from the first copy, a second run that merged or replaced would bring
        // it back; its absence below shows that neither happened.
        VdeskResult aAgain = runVdesk(aArguments);
        EXPECT_EQ(aAgain.nExit, 1);
        EXPECT_NE(aAgain.aErr.find("cannot copy"), std::string::npos) << aAgain.aErr;
        EXPECT_FALSE(fs::exists(aDest + "/" + rCase.pNewName + "/sub/note.txt"));
        // The cases share these paths. An album left over would make create_symlink throw in the
        // next round, and a copy left over would take the name.
        fs::remove_all(aDest);
        fs::remove_all(aAlbum);
    }
}

// As cp: a link named as SOURCE is followed and its file or folder copied under the link's name;
// -P copies the link as it is written; links inside a copied folder stay links.
TEST_F(VdeskTransferTest, CopyFollowsALinkGivenAsSourceUnlessAskedNotTo)
{
    const std::string aDir = m_aTree.makeDir("c");
    m_aTree.writeFile("c/a", "a\n");
    m_aTree.writeFile("c/fold/f", "f\n");
    fs::create_symlink("a", aDir + "/lnk");
    fs::create_symlink("../a", aDir + "/fold/in");
    fs::create_directory_symlink("fold", aDir + "/lfold");
    struct Case {
        std::vector<std::string> aArguments; // the last is below c/
        const char* pCopy; // below the destination
        bool bLink; // the copy is a link
        const char* pRead; // what reading a copy that is no link gives
    };
    const Case aCases[] = {
        { { "cp", "lnk" }, "lnk", false, "a\n" },
        { { "cp", "-P", "lnk" }, "lnk", true, nullptr },
        { { "cp", "lfold" }, "lfold/f", false, "f\n" },
        { { "cp", "lfold" }, "lfold/in", true, nullptr },
        { { "cp", "fold" }, "fold/in", true, nullptr },
    };
    for (const Case& rCase : aCases) {
        const std::string aDest = m_aTree.makeDir("c/dst");
        std::vector<std::string> aArguments = rCase.aArguments;
        aArguments.back() = aDir + "/" + aArguments.back();
        aArguments.push_back(aDest);
        VdeskResult aResult = runVdesk(aArguments);
        ASSERT_EQ(aResult.nExit, 0) << aArguments[1] << ": " << aResult.aErr;
        const std::string aCopy = aDest + "/" + rCase.pCopy;
        EXPECT_EQ(fs::is_symlink(aCopy), rCase.bLink) << aCopy;
        if (!rCase.bLink) {
            EXPECT_EQ(fileBytes(aCopy), rCase.pRead) << aCopy;
        }
        fs::remove_all(aDest);
    }
}

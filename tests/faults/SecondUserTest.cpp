// The client run by a user who may not read a folder or change another's file in a sticky
// folder: it fails with the cause the system gave, as coreutils do, and changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProtectedSymlinks.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// Starts the built client as uid 65534 on a temporary tree and checks that each refused request
// exits with 1, names the path and the system's reason, and leaves the files as they were. SetUp,
// running as root, builds the tree with its owners and modes; run() forks, drops the privileges
// through setpriv and returns the exit code with both output streams; the test walks a table of
// commands through it. All cases share one tree, so a request that wrongly went through would also
// alter what the later ones meet.
constexpr uid_t OTHER_USER = 65534;

// A file that cannot be opened gives an empty string, so a child that ended before creating its
// output file reads like one that printed nothing.
std::string contentsOf(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

// tree/ (755): home/ (the user's, with its XDG folders), locked/f (700, root's),
// sticky/ (1777) with root's file in it.
class SecondUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the chown calls here and setpriv's change of user in run() need root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        ::chmod(m_aTree.root().c_str(), 0755);
        // chown changes only the last folder of a path, so user/.local, a parent of
        // user/.local/share, gets a call of its own below.
        for (const char* pDir : { "user", "user/.config", "user/.local/share", "user/.cache" })
            ::chown(m_aTree.makeDir(pDir).c_str(), OTHER_USER, OTHER_USER);
        ::chown(m_aTree.path("user/.local").c_str(), OTHER_USER, OTHER_USER);
        // Mode 0700 on the folder denies the other user the search right, so even looking up f
        // fails, whatever the file's own mode is.
        m_aTree.writeFile("locked/f", "secret");
        ::chmod(m_aTree.path("locked").c_str(), 0700);
        // In a folder with mode 01777 anyone may create entries, but the sticky bit reserves
        // renaming and removing to the owner of the file or folder. Mode 0666 on the file keeps
        // its own permissions from being the cause of the refusal.
        m_aTree.writeFile("sticky/roots", "root's");
        ::chmod(m_aTree.path("sticky").c_str(), 01777);
        ::chmod(m_aTree.path("sticky/roots").c_str(), 0666);
        // A trial run: if the binary lies below a folder closed to uid 65534, every case would
        // fail for that reason instead of the tested one.
        if (run({ "--version" }).nExit != 0)
            GTEST_SKIP() << "the other user cannot run the built client from here";
    }

    // vdesk as the other user (by default one with an account), its home and XDG folders in
    // the tree.
    VdeskResult run(
        const std::vector<std::string>& rArguments, const std::string& rUser = "65534") const
    {
        return runVdeskAs(rUser,
            { "HOME=" + m_aTree.path("user"), "XDG_CONFIG_HOME=" + m_aTree.path("user/.config"),
                "XDG_DATA_HOME=" + m_aTree.path("user/.local/share"),
                "XDG_CACHE_HOME=" + m_aTree.path("user/.cache") },
            rArguments);
    }

    TempTree m_aTree;
};

TEST_F(SecondUserTest, RefusalsNameTheirCause)
{
    struct Case {
        std::vector<std::string> aArguments; // "@" stands for the tree
        std::string aSaid; // a part of standard error
        std::string aPrinted = ""; // a part of standard output
    };
    // The deep search expects both streams to be filled: it reports the locked folder, still
    // prints the match in sticky/, and exits with 1.
    const Case aCases[] = {
        { { "cat", "@/locked/f" }, "@/locked/f: permission denied\n" },
        { { "info", "@/locked/f" }, "@/locked/f: permission denied\n" },
        { { "ls", "@/locked" }, "cannot open @/locked: permission denied\n" },
        { { "put", "@/locked/new", "@/sticky/roots" }, "@/locked/new: permission denied\n" },
        { { "search", "@/locked", "Title" }, "@/locked: permission denied\n" },
        { { "search", "--deep", "@", "Title=roots" }, "@/locked: permission denied\n",
            "file://@/sticky/roots\n" },
        { { "rm", "@/sticky/roots" }, "@/sticky/roots: operation not permitted\n" },
        { { "rename", "@/sticky/roots", "other" }, "@/sticky/roots: operation not permitted\n" },
        { { "mv", "@/sticky/roots", "@/user" }, "into @/user: operation not permitted\n" },
    };
    for (const Case& rCase : aCases) {
        // With a root of /tmp/t, "@/locked/f" becomes "/tmp/t/locked/f". The text is taken by
        // value, so the table keeps its "@".
        auto expand = [&](std::string aText) {
            for (std::size_t n; (n = aText.find('@')) != std::string::npos;)
                aText.replace(n, 1, m_aTree.root());
            return aText;
        };
        std::vector<std::string> aArguments;
        for (const auto& rArgument : rCase.aArguments)
            aArguments.push_back(expand(rArgument));
        // The label uses the unexpanded words, such as "rm @/sticky/roots", and so does not vary
        // with the tree's location.
        const std::string aName = rCase.aArguments[0] + " " + rCase.aArguments.back();
        const VdeskResult aRun = run(aArguments);
        EXPECT_EQ(aRun.nExit, 1) << aName << ": " << aRun.aOut << aRun.aErr;
        EXPECT_NE(aRun.aErr.find(expand(rCase.aSaid)), std::string::npos)
            << aName << ": " << aRun.aErr;
        // An empty aPrinted is found at position 0 of any output, so the cases that leave it out
        // demand nothing here.
        EXPECT_NE(aRun.aOut.find(expand(rCase.aPrinted)), std::string::npos)
            << aName << ": " << aRun.aOut;
    }
    // Messages alone do not prove that nothing changed: both files keep their text, and neither
    // put nor mv has left a new file.
    EXPECT_EQ(m_aTree.readFile("locked/f"), "secret");
    EXPECT_EQ(m_aTree.readFile("sticky/roots"), "root's");
    EXPECT_FALSE(fs::exists(m_aTree.path("locked/new")));
    EXPECT_FALSE(fs::exists(m_aTree.path("user/roots")));
}

// A folder the user may read but not search: its names are there, their statuses are not. Its
// entries are left out of listings and searches; none is shown with a status it never had.
TEST_F(SecondUserTest, AFolderReadButNotSearchedShowsNoEntries)
{
    m_aTree.writeFile("unsearched/note.txt", "some text");
    ::chmod(m_aTree.path("unsearched").c_str(), 0744);
    for (const std::vector<std::string>& rArguments :
        { std::vector<std::string> { "--json", "ls", "-l", m_aTree.path("unsearched") },
            std::vector<std::string> {
                "search", "--deep", m_aTree.path("unsearched"), "Title~.txt" } }) {
        const VdeskResult aRun = run(rArguments);
        EXPECT_EQ(aRun.aOut.find("note.txt"), std::string::npos)
            << rArguments[1] << ": " << aRun.aOut;
    }
}

// A user with no account, as in containers, whose HOME is set: every part takes the same home,
// so the trash the listing shows is the one rm --trash and restore use.
TEST_F(SecondUserTest, AUserWithoutAnAccountHasTheTrashInHome)
{
    const std::string aUser = "54321";
    for (const char* pDir :
        { "user", "user/.config", "user/.local", "user/.local/share", "user/.cache" })
        ::chown(m_aTree.path(pDir).c_str(), 54321, 54321);
    const std::string aFile = m_aTree.path("user/notes.txt");
    std::ofstream(aFile) << "notes";
    ::chown(aFile.c_str(), 54321, 54321);
    VdeskResult aTrash = run({ "rm", "--trash", aFile }, aUser);
    ASSERT_EQ(aTrash.nExit, 0) << aTrash.aErr;
    const std::string aPlace = m_aTree.path("user/.qv-fsys-trash") + aFile;
    EXPECT_TRUE(fs::exists(aPlace));
    VdeskResult aList = run({ "trash" }, aUser);
    EXPECT_NE(aList.aOut.find("file://" + aPlace), std::string::npos) << aList.aOut;
    EXPECT_EQ(run({ "restore", aFile }, aUser).nExit, 0);
    EXPECT_EQ(contentsOf(aFile), "notes");
    VdeskResult aAgain = run({ "restore", aFile }, aUser);
    EXPECT_EQ(aAgain.nExit, 1) << "nothing left to restore";
}

// What a user may not make anew in a move across file systems (a device node) is named, and
// the move leaves everything where it was.
TEST_F(SecondUserTest, AMoveNamesTheEntryItCannotMake)
{
    struct stat aShm, aHere;
    if (::stat("/dev/shm", &aShm) != 0 || ::stat(m_aTree.root().c_str(), &aHere) != 0
        || aShm.st_dev == aHere.st_dev)
        GTEST_SKIP() << "no other file system at /dev/shm";
    const std::string aItem = m_aTree.makeDir("user/m2");
    m_aTree.writeFile("user/m2/notes", "notes");
    ASSERT_EQ(::mknod((aItem + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const char* pName : { "", "/notes", "/null" })
        ::chown((aItem + pName).c_str(), OTHER_USER, OTHER_USER);
    char aTemplate[] = "/dev/shm/vona-second-XXXXXX";
    ASSERT_NE(::mkdtemp(aTemplate), nullptr);
    const std::string aOther = aTemplate;
    ::chown(aOther.c_str(), OTHER_USER, OTHER_USER);

    const VdeskResult aRun = run({ "mv", aItem, aOther });
    EXPECT_EQ(aRun.nExit, 1);
    EXPECT_NE(aRun.aErr.find("cannot copy 'm2/null': operation not permitted"), std::string::npos)
        << aRun.aErr;
    EXPECT_EQ(contentsOf(aItem + "/notes"), "notes");
    EXPECT_TRUE(fs::is_empty(aOther)) << "nothing half made";
    fs::remove_all(aOther);
}

// Another user plants a link in a sticky world-writable folder that points at a file of ours:
// writing through it is refused, as cp refuses, and our file stays as it was.
TEST_F(SecondUserTest, APlantedLinkInAStickyFolderLeadsNowhere)
{
    if (!protectSymlinks())
        GTEST_SKIP() << "fs.protected_symlinks cannot be turned on here";
    const std::string aVictim = m_aTree.writeFile("own/precious", "mine");
    const std::string aLink = m_aTree.path("sticky/planted");
    const std::string aPlant = "setpriv --reuid 65534 --regid 65534 --clear-groups ln -s '"
        + aVictim + "' '" + aLink + "'";
    std::system(aPlant.c_str());
    struct stat aPlanted;
    ASSERT_EQ(::lstat(aLink.c_str(), &aPlanted), 0) << "the other user could not plant the link";
    ASSERT_EQ(aPlanted.st_uid, OTHER_USER);
    const std::string aData = m_aTree.writeFile("data", "theirs");

    const VdeskResult aRun = runVdesk({ "put", aLink, aData });
    EXPECT_EQ(aRun.nExit, 1) << aRun.aErr;
    EXPECT_NE(aRun.aErr.find("permission denied"), std::string::npos) << aRun.aErr;
    EXPECT_EQ(contentsOf(aVictim), "mine");
    EXPECT_TRUE(fs::is_symlink(aLink));
    EXPECT_EQ(fs::directory_iterator(m_aTree.path("own"))->path().filename(), "precious");
}

} // namespace

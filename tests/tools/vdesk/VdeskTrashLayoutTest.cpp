// vdesk's trash, list and restore in both trash layouts, end to end: every kind of item, the
// volume trash of another file system, items of other programs, damaged records.
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

#include <vona/Path.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace com::kel::vona::test;
namespace fs = std::filesystem;
using com::kel::vona::pathToFileUri;

namespace {

// Drives the vdesk program through whole runs and judges them by exit status, printed text and
// what is on disk afterwards. Each test writes the layout setting before its first run, then
// trashes items or plants them in the trash by hand, looks at the listing, and restores or
// empties. Nothing but the disk carries state from one run to the next, so the order of the runs
// is part of each check. Places in listings are compared as file URIs. The test that needs a mount
// of its own forks, and its child reports by exit status alone.
class VdeskTrashLayoutTest : public ::testing::Test {
protected:
    // Holds for the runs started after it, so a test may call it again to switch layouts halfway.
    // The value is written unchecked, which lets a test name a layout that does not exist.
    void useLayout(const std::string& rLayout) const
    {
        m_aTree.writeFile("home/.config/vona/settings", "Trash-Layout = " + rLayout + "\n");
    }
    // A failed run is recorded as a test failure but does not stop the caller, which still gets
    // the text. Callers compare it with the empty string to tell that the trash holds nothing.
    std::string trashListing() const
    {
        VdeskResult aList = runVdesk({ "--json", "trash" });
        EXPECT_EQ(aList.nExit, 0) << aList.aErr;
        return aList.aOut;
    }
    // The home trash of the freedesktop layout: an item lies in files/ and its record in info/
    // under the same name with .trashinfo added.
    std::string homeTrash() const { return m_aTree.path("home/.local/share/Trash"); }

    TempTree m_aTree;
};

// Items trashed before the desktop's layout was chosen stay in the provider's trash: they are
// listed beside the new ones and restored from where they are.
TEST_F(VdeskTrashLayoutTest, ItemsOfTheOwnTrashStayListedAndRestorableAfterASwitch)
{
    const std::string aOld = m_aTree.writeFile("home/docs/old.txt", "trashed before");
    const std::string aNew = m_aTree.writeFile("home/docs/new.txt", "trashed after");
    useLayout("own");
    ASSERT_EQ(runVdesk({ "rm", "--trash", aOld }).nExit, 0);
    useLayout("freedesktop");
    ASSERT_EQ(runVdesk({ "rm", "--trash", aNew }).nExit, 0);
    // Shows that the second item really went to the other trash; without this the listing below
    // might come from a single one.
    EXPECT_TRUE(fs::exists(homeTrash() + "/files/new.txt"));

    const std::string aListing = trashListing();
    for (const std::string& rItem : { aOld, aNew })
        EXPECT_NE(aListing.find("\"original\":\"" + pathToFileUri(rItem) + "\""), std::string::npos)
            << aListing;
    // One run gets both original paths, so it has to look each of them up in a different trash.
    VdeskResult aRestored = runVdesk({ "restore", aOld, aNew });
    ASSERT_EQ(aRestored.nExit, 0) << aRestored.aErr;
    EXPECT_EQ(m_aTree.readFile("home/docs/old.txt"), "trashed before");
    EXPECT_EQ(m_aTree.readFile("home/docs/new.txt"), "trashed after");
    EXPECT_EQ(trashListing(), "");
}

TEST_F(VdeskTrashLayoutTest, BothLayoutsTrashListAndRestoreEveryKindOfItem)
{
    // Lies outside home/docs, so that a trash or restore that followed the link would show here.
    const std::string aTarget = m_aTree.writeFile("target", "the link's target");
    // The space and the percent sign must be escaped in a URI, and the last name ends in a lone
    // byte that is not valid UTF-8: names have to pass through as bytes.
    const std::vector<std::string> aNames { "file", "folder", "link", "a b", "100%", "caf\xE9" };
    for (const char* pLayout : { "own", "freedesktop" }) {
        SCOPED_TRACE(pLayout);
        useLayout(pLayout);
        // One client run for all items of each step keeps the table cheap.
        std::vector<std::string> aTrash { "rm", "-r", "--trash" }, aRestore { "restore" };
        // Inode numbers by original path. A rename keeps the number while a copy makes a new file,
        // so equal numbers after the restore show that the items were moved.
        std::map<std::string, ino_t> aInodes;
        for (const std::string& rName : aNames) {
            std::string aItem = m_aTree.path("home/docs/" + rName);
            if (rName == "folder")
                m_aTree.writeFile("home/docs/folder/inner", "in");
            else if (rName == "link")
                fs::create_symlink(aTarget, aItem);
            else
                m_aTree.writeFile("home/docs/" + rName, rName);
            // Taken without following links: for "link" this is the link's own inode, not that of
            // its target.
            aInodes[aItem] = lstatOf(aItem).st_ino;
            aTrash.push_back(pathToFileUri(aItem));
            aRestore.push_back(pathToFileUri(aItem));
        }
        VdeskResult aTrashed = runVdesk(aTrash);
        ASSERT_EQ(aTrashed.nExit, 0) << aTrashed.aErr;
        std::string aListing = trashListing();
        for (const auto& [rItem, nInode] : aInodes) {
            // The status of the name itself, so that a link left behind would count even if its
            // target were gone.
            EXPECT_FALSE(fs::exists(fs::symlink_status(rItem))) << rItem;
            EXPECT_NE(
                aListing.find("\"original\":\"" + pathToFileUri(rItem) + "\""), std::string::npos)
                << rItem;
        }
        VdeskResult aRestored = runVdesk(aRestore);
        ASSERT_EQ(aRestored.nExit, 0) << aRestored.aErr;
        for (const auto& [rItem, nInode] : aInodes) {
            EXPECT_EQ(lstatOf(rItem).st_ino, nInode) << rItem;
            // Clears the names for the next layout, where creating the link again would throw if
            // it were still there.
            fs::remove_all(rItem);
        }
        EXPECT_EQ(trashListing(), "");
        EXPECT_EQ(m_aTree.readFile("target"), "the link's target");
    }
    // A restore must take the record away along with the item, so both folders end up empty.
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/files"));
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/info"));
}

// Deleted, made again and deleted again: both are kept, and the place is never replaced.
TEST_F(VdeskTrashLayoutTest, TheSamePathTwiceKeepsBothAndRestoreNeverReplaces)
{
    useLayout("freedesktop");
    std::string aItem = m_aTree.path("home/a.txt");
    for (const char* pText : { "one", "two" }) {
        m_aTree.writeFile("home/a.txt", pText);
        ASSERT_EQ(runVdesk({ "rm", "--trash", aItem }).nExit, 0);
    }
    EXPECT_EQ(m_aTree.readFile("home/.local/share/Trash/files/a.txt"), "one");
    // The name was taken by the first item, so the second got a number: a.txt, then a.txt.2.
    EXPECT_EQ(m_aTree.readFile("home/.local/share/Trash/files/a.txt.2"), "two");
    m_aTree.writeFile("home/a.txt", "new");
    // Both items have the same original path, so the one wanted is named by its place in the
    // trash. The answer given beforehand settles the question about the file now in the way.
    VdeskResult aRestore
        = runVdesk({ "--answer", "abort", "restore", homeTrash() + "/files/a.txt.2" });
    EXPECT_NE(aRestore.nExit, 0);
    EXPECT_EQ(m_aTree.readFile("home/a.txt"), "new");
    EXPECT_EQ(m_aTree.readFile("home/.local/share/Trash/files/a.txt.2"), "two");
}

// /dev/shm is a file system of its own here: its items go to its own trash without a copy.
TEST_F(VdeskTrashLayoutTest, AnItemOnAnotherFileSystemIsRenamedIntoThatVolumesTrash)
{
    struct stat aShm, aHome;
    // Equal device numbers mean one file system, where there would be no volume trash to test.
    if (::stat("/dev/shm", &aShm) != 0 || ::stat(m_aTree.home().c_str(), &aHome) != 0
        || aShm.st_dev == aHome.st_dev)
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    useLayout("freedesktop");
    m_aTree.showVolume("/dev/shm");
    // An array and not a literal, because mkdtemp writes the name it chose over the X's.
    char aTemplate[] = "/dev/shm/vona-vdesk-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(aTemplate), nullptr);
    const std::string aFolder = aTemplate;
    const std::string aItem = aFolder + "/big folder";
    fs::create_directory(aItem);
    std::ofstream(aItem + "/f") << "shm";
    ino_t nInode = lstatOf(aItem).st_ino;

    VdeskResult aTrash = runVdesk({ "rm", "-r", "--trash", aItem });
    ASSERT_EQ(aTrash.nExit, 0) << aTrash.aErr;
    // The volume's trash carries the user's number: for user 1000 it is /dev/shm/.Trash-1000.
    const std::string aVolumeTrash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    std::string aPlace;
    // Searched by inode, not by name: this trash lies outside the test's tree and may already hold
    // an item called "big folder", in which case the new one is stored under another name.
    for (const auto& rFile : fs::directory_iterator(aVolumeTrash + "/files"))
        if (lstatOf(rFile.path().string()).st_ino == nInode)
            aPlace = rFile.path().string();
    ASSERT_NE(aPlace, "") << "the same inode is in the volume's trash";
    std::string aListing = trashListing();
    EXPECT_NE(aListing.find("\"original\":\"" + pathToFileUri(aItem) + "\""), std::string::npos)
        << aListing;
    // "original" is where the item came from, "url" where it lies now.
    EXPECT_NE(aListing.find("\"url\":\"" + pathToFileUri(aPlace) + "\""), std::string::npos);
    ASSERT_EQ(runVdesk({ "restore", aItem }).nExit, 0);
    EXPECT_EQ(lstatOf(aItem).st_ino, nInode);
    fs::remove_all(aFolder);
}

// As another program trashes, and as a hostile one writes records.
TEST_F(VdeskTrashLayoutTest, OtherProgramsItemsAreRestoredAndDamagedRecordsOnlyShown)
{
    useLayout("freedesktop");
    ::mkdir(homeTrash().c_str(), 0700);
    m_aTree.writeFile("home/.local/share/Trash/files/report 100%.txt", "report");
    // The file in files/ has its plain name, while Path is percent-encoded: %20 for the space and
    // %25 for the percent sign.
    m_aTree.writeFile("home/.local/share/Trash/info/report 100%.txt.trashinfo",
        "[Trash Info]\nPath=" + m_aTree.path("home/work/report%20100%25.txt")
            + "\nDeletionDate=2026-12-01T09:30:00\n");
    m_aTree.writeFile("home/.local/share/Trash/files/passwd", "hostile");
    // A relative path that climbs out of the trash. Its record must be shown as damaged, without
    // the place it names.
    m_aTree.writeFile("home/.local/share/Trash/info/passwd.trashinfo",
        "[Trash Info]\nPath=../../../../../../etc/passwd\nDeletionDate=2026-12-01T09:30:00\n");
    VdeskResult aText = runVdesk({ "trash" });
    ASSERT_EQ(aText.nExit, 0) << aText.aErr;
    EXPECT_NE(aText.aOut.find("2026-12-01"), std::string::npos) << aText.aOut;
    EXPECT_NE(aText.aOut.find(pathToFileUri(m_aTree.path("home/work/report 100%.txt"))),
        std::string::npos)
        << aText.aOut;
    EXPECT_NE(aText.aOut.find("damaged"), std::string::npos) << aText.aOut;
    EXPECT_EQ(aText.aOut.find("/etc/passwd"), std::string::npos) << aText.aOut;

    // Made only now, so the listing above had to cope with an original folder that does not exist.
    m_aTree.makeDir("home/work");
    VdeskResult aRestore
        = runVdesk({ "restore", pathToFileUri(m_aTree.path("home/work/report 100%.txt")) });
    ASSERT_EQ(aRestore.nExit, 0) << aRestore.aErr;
    EXPECT_EQ(m_aTree.readFile("home/work/report 100%.txt"), "report");
    EXPECT_FALSE(fs::exists(homeTrash() + "/info/report 100%.txt.trashinfo"));
    // Naming the item by its place in the trash does not get round its damaged record: the restore
    // fails and the item stays.
    EXPECT_NE(runVdesk({ "restore", homeTrash() + "/files/passwd" }).nExit, 0);
    EXPECT_EQ(m_aTree.readFile("home/.local/share/Trash/files/passwd"), "hostile");
}

// Damaged records and items without one are each listed with the places of their record and
// item and why, and an emptying deletes them, never following a link out of the trash.
TEST_F(VdeskTrashLayoutTest, DamagedRecordsAreListedWithWhyAndEmptied)
{
    useLayout("freedesktop");
    const std::string aOutside = m_aTree.writeFile("outside/kept", "never followed");
    const std::string aTrash = "home/.local/share/Trash";
    // Four kinds of damage: a record that cannot be parsed, a record without an item, an item
    // without a record, and a record that points outside, whose item is itself a link to the file
    // kept outside.
    m_aTree.writeFile(aTrash + "/files/garbled", "g");
    m_aTree.writeFile(aTrash + "/info/garbled.trashinfo", "not a record\n");
    m_aTree.writeFile(aTrash + "/info/lonely.trashinfo",
        "[Trash Info]\nPath=" + m_aTree.path("home/lonely")
            + "\nDeletionDate=2026-12-01T09:30:00\n");
    m_aTree.writeFile(aTrash + "/files/orphan/inner", "o");
    m_aTree.writeFile(aTrash + "/info/link.trashinfo",
        "[Trash Info]\nPath=../../../../../../etc/passwd\nDeletionDate=2026-12-01T09:30:00\n");
    ASSERT_EQ(::symlink(aOutside.c_str(), (homeTrash() + "/files/link").c_str()), 0);
    const struct {
        const char* pItem; // in files/, "" for none
        const char* pRecord; // in info/, "" for none
        const char* pWhy;
    } aDamaged[] = {
        { "garbled", "garbled.trashinfo", "the record is not a valid trash record" },
        { "", "lonely.trashinfo", "the record's item is missing" },
        { "orphan", "", "the item has no record" },
        { "link", "link.trashinfo",
            "the record names a place outside where this trash restores to" },
    };
    VdeskResult aList = runVdesk({ "--json", "trash" });
    ASSERT_EQ(aList.nExit, 0) << aList.aErr;
    for (const auto& rCase : aDamaged) {
        SCOPED_TRACE(rCase.pWhy);
        // The JSON value expected for a place: its URI in quotes, or a bare null where the table
        // has an empty name.
        auto shown = [&](const char* pFolder, const char* pName) {
            return *pName ? "\"" + pathToFileUri(homeTrash() + pFolder + pName) + "\"" : "null";
        };
        // Searched as one piece, so the three fields must belong to the same entry and stand in
        // this order. For the lonely record that is "url":null, then the record's URI, then the
        // reason.
        EXPECT_NE(aList.aOut.find("\"url\":" + shown("/files/", rCase.pItem) + ",\"record\":"
                      + shown("/info/", rCase.pRecord) + ",\"why\":\"" + rCase.pWhy + "\""),
            std::string::npos)
            << aList.aOut;
    }
    EXPECT_EQ(aList.aOut.find("/etc/passwd"), std::string::npos);
    VdeskResult aEmpty = runVdesk({ "--answer", "approve", "trash", "--empty" });
    EXPECT_EQ(aEmpty.nExit, 0) << aEmpty.aErr;
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/files"));
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/info"));
    // Emptying had to delete the link itself and leave the file it points to.
    EXPECT_EQ(m_aTree.readFile("outside/kept"), "never followed");
    EXPECT_EQ(runVdesk({ "trash" }).aOut, "");
}

// In a private mount namespace: a volume of its own whose trash cannot be made (a file holds
// its place). 0 when its item went to the home trash by the copy step and came back; 77 when
// no private mount can be made here; else the number of the step that failed.
int trashOnAVolumeWithoutTrash(const std::string& rVolume, const std::string& rHomeTrash)
{
    // The order matters: the namespace is split off first, then its mounts are made private, and
    // only then is the tmpfs mounted, so that it does not spread to the rest of the system.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr)
        || ::mount("vona-test", rVolume.c_str(), "tmpfs", 0, nullptr) != 0)
        return 77;
    const std::string aItem = rVolume + "/on volume.txt";
    std::ofstream(aItem) << "volume";
    // A plain file under the name of the volume's trash folder, so that the folder cannot be
    // created.
    std::ofstream(rVolume + "/.Trash-" + std::to_string(::geteuid())) << "not a trash";
    // The item must also be gone from the volume, or it would only have been copied. Returning
    // early needs no unmount, as the mount goes when the child and its namespace end.
    if (runVdesk({ "rm", "--trash", aItem }).nExit != 0 || fs::exists(aItem))
        return 1;
    std::ifstream aCopy(rHomeTrash + "/files/on volume.txt"),
        aRecord(rHomeTrash + "/info/on volume.txt.trashinfo");
    std::string aBytes, aLine, aPath;
    std::getline(aCopy, aBytes);
    while (std::getline(aRecord, aLine))
        if (aLine.rfind("Path=", 0) == 0)
            aPath = aLine.substr(5);
    // The record holds the original path on the volume in encoded form, "on%20volume.txt" at its
    // end, and not the place of the copy.
    if (aBytes != "volume" || aPath != com::kel::vona::percentEncodePath(aItem))
        return 2;
    if (runVdesk({ "restore", aItem }).nExit != 0 || !fs::exists(aItem)
        || !fs::is_empty(rHomeTrash + "/files") || !fs::is_empty(rHomeTrash + "/info"))
        return 3;
    ::umount(rVolume.c_str());
    return 0;
}

TEST_F(VdeskTrashLayoutTest, WithoutAVolumeTrashTheItemIsCopiedToTheHomeTrash)
{
    useLayout("freedesktop");
    // Made before the fork; the child mounts over it, and the parent sees only the plain folder.
    const std::string aVolume = m_aTree.makeDir("volume");
    pid_t nChild = ::fork();
    // The child leaves by _exit so that it neither goes on with the other tests nor runs the
    // destructors of its copy of the fixture.
    if (nChild == 0)
        ::_exit(trashOnAVolumeWithoutTrash(aVolume, homeTrash()));
    int nStatus = 0;
    ASSERT_EQ(::waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus));
    if (WEXITSTATUS(nStatus) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "the step that failed";
}

TEST_F(VdeskTrashLayoutTest, AnUnknownLayoutIsAClearErrorAndNothingMoves)
{
    useLayout("windows");
    std::string aItem = m_aTree.writeFile("home/keep.txt", "keep");
    VdeskResult aTrash = runVdesk({ "rm", "--trash", aItem });
    EXPECT_NE(aTrash.nExit, 0);
    EXPECT_NE(aTrash.aErr.find("the trash layout in the settings is neither own nor freedesktop"),
        std::string::npos)
        << aTrash.aErr;
    EXPECT_EQ(m_aTree.readFile("home/keep.txt"), "keep");
    // Listing fails as well: an unknown layout must not look like an empty trash.
    EXPECT_NE(runVdesk({ "trash" }).nExit, 0);
}

} // namespace

// The desktop's trash layout under the journal: the same trash, list and restore as the own
// layout, records other programs can read and write, damaged records, settling, the volume
// trash of another file system.
#include "support/TempTree.hpp"
#include "trash/FreedesktopTrashLayout.hpp"
#include "trash/OwnTrashLayout.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashJournal.hpp>
#include <trash/TrashPlaces.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

namespace fs = std::filesystem;
using State = TrashEntry::State;
using Kind = FreedesktopTrashLayout::Kind;

// Uses lstat, so a link counts by itself: one whose target is gone still exists here. A stat would
// call it missing and hide a link left behind in the trash.
bool exists(const std::string& rPath)
{
    struct stat aStatus;
    return ::lstat(rPath.c_str(), &aStatus) == 0;
}

// What a reader that knows only the desktop's trash rules finds in a trash: for each
// info/NAME.trashinfo, its Path (decoded) and DeletionDate.
std::map<std::string, std::pair<std::string, std::string>> readInfos(const std::string& rTrash)
{
    // Keyed by the record's file name without its suffix, which is also the item's name under
    // files/. The names on disk are taken as raw bytes; only the Path inside a record is
    // percent-decoded.
    std::map<std::string, std::pair<std::string, std::string>> aItems;
    for (const auto& rFile : fs::directory_iterator(rTrash + "/info")) {
        std::string aName = rFile.path().filename().string();
        // The suffix is 10 bytes long. A name of 10 bytes or fewer has no item name before it, and
        // the length test comes first so that the subtraction cannot wrap below zero.
        if (aName.size() <= 10 || aName.substr(aName.size() - 10) != ".trashinfo")
            continue;
        std::ifstream aIn(rFile.path());
        std::string aLine, aPath, aDate;
        // The group header has to be the very first line. A wrong one fails the test, but reading
        // goes on, so the rest of the record is still reported.
        std::getline(aIn, aLine);
        EXPECT_EQ(aLine, "[Trash Info]");
        while (std::getline(aIn, aLine)) {
            // rfind with position 0 matches at the start of the line only, so a "Path=" further
            // inside a value is not taken for the key. The key's 5 bytes, or 13 for
            // "DeletionDate=", are cut off.
            if (aLine.rfind("Path=", 0) == 0)
                aPath = aLine.substr(5);
            else if (aLine.rfind("DeletionDate=", 0) == 0)
                aDate = aLine.substr(13);
        }
        std::string aDecoded;
        for (std::size_t i = 0; i < aPath.size(); ++i) {
            // An escape is three bytes for one: "caf%E9" gives "caf" and the byte 0xE9. The loop's
            // own step passes the percent sign and the extra 2 pass the digits. std::stoi throws
            // where no hex digit follows, so this reader suits well-formed records only.
            if (aPath[i] == '%') {
                aDecoded += char(std::stoi(aPath.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                aDecoded += aPath[i];
            }
        }
        aItems[aName.substr(0, aName.size() - 10)] = { aDecoded, aDate };
    }
    return aItems;
}

// The date as a record holds it: local time without a zone. Expected values go through the
// process's own time zone as well, so the tests hold in whatever zone they run. The text takes 19
// bytes and its end mark, well within the buffer.
std::string localDate(std::time_t nTime)
{
    struct tm aTime;
    char aText[32];
    ::localtime_r(&nTime, &aTime);
    std::strftime(aText, sizeof aText, "%Y-%m-%dT%H:%M:%S", &aTime);
    return aText;
}

// Gives each test a tree of its own with the home trash inside it. Tests build a journal on
// home(), move items from m_aHome with trash() and back with restore(), and write foreign records
// with writeInfo(). What one step leaves for the next lies on disk, so a test can play another
// program by writing files between two calls of the journal.
class FreedesktopTrashTest : public ::testing::Test {
protected:
    FreedesktopTrashTest()
    {
        // Asked for in the body, when m_aTree already exists. The path has to lie below the tree's
        // root, as the tests cut the root off it to get the relative names that
        // TempTree::writeFile and readFile take.
        m_aTrash = TrashPlaces::homeTrash();
        ::mkdir(m_aTrash.c_str(), 0700);
        m_aHome = m_aTree.makeDir("u");
    }

    // A new layout object at each call, over the same folder. Journals made from two calls
    // therefore meet only in what is on disk.
    std::shared_ptr<const FreedesktopTrashLayout> home() const
    {
        return std::make_shared<FreedesktopTrashLayout>(m_aTrash, Kind::HOME);
    }
    // Moves rOriginal into the trash the way the provider does on one file system.
    static std::string trash(TrashJournal& rJournal, const std::string& rOriginal)
    {
        // The order is fixed: beginTrash chooses the place and records the intent, the rename
        // moves the item, finish closes the operation. A rename before the record would leave an
        // item in the trash that nothing describes if the process died in between.
        TrashJournal::Operation aOperation = rJournal.beginTrash(rOriginal, NOW);
        fs::create_directories(fs::path(aOperation.trashPath()).parent_path());
        // EXPECT and not ASSERT, as a function that returns a value cannot use gtest's fatal
        // checks.
        EXPECT_EQ(::rename(rOriginal.c_str(), aOperation.trashPath().c_str()), 0)
            << aOperation.trashPath();
        rJournal.finish(aOperation);
        return aOperation.trashPath();
    }
    static void restore(TrashJournal& rJournal, const std::string& rTrashPath)
    {
        // The same three steps the other way round. No folder is made for the original path, so a
        // test whose item came from a missing folder has to make that folder first. A failed
        // rename returns before finish, and the operation is not reported as done.
        TrashJournal::Operation aOperation = rJournal.beginRestore(rTrashPath);
        ASSERT_EQ(::rename(rTrashPath.c_str(), aOperation.originalPath().c_str()), 0);
        rJournal.finish(aOperation);
    }
    // Writes only the record, whatever its text, and no item under files/. rName is the item's raw
    // name, so "a b" stays "a b" here although a Path would hold "a%20b".
    void writeInfo(const std::string& rName, const std::string& rText) const
    {
        m_aTree.writeFile(
            m_aTrash.substr(m_aTree.root().size() + 1) + "/info/" + rName + ".trashinfo", rText);
    }

    // A fixed whole number of seconds: records keep no fractions, so the listed time can be
    // compared for equality.
    static constexpr std::time_t NOW = 1766300000;
    TempTree m_aTree;
    std::string m_aTrash;
    std::string m_aHome;
};

// The same items through both layouts: every kind and every awkward byte of a name goes in,
// is listed with its original place and comes back as it was.
TEST_F(FreedesktopTrashTest, BothLayoutsTrashListAndRestoreEveryKindOfItem)
{
    const std::string aOwn = m_aTree.path("owntrash");
    const std::pair<const char*, std::shared_ptr<const TrashLayout>> aLayouts[]
        = { { "own", std::make_shared<OwnTrashLayout>(aOwn) }, { "freedesktop", home() } };
    // The last three need escaping in a record: a blank, a percent sign that would otherwise start
    // an escape, and a byte 0xE9 that is not valid UTF-8 by itself. They show that names are
    // handled as bytes and not as text.
    const char* const aNames[] = { "file", "folder", "link", "a b", "100%", "caf\xE9" };
    const std::string aTarget = m_aTree.writeFile("target", "the link's target");
    for (const auto& [pLayout, pTrash] : aLayouts) {
        SCOPED_TRACE(pLayout);
        TrashJournal aJournal(pTrash);
        // The copy into a std::string makes the comparisons with "folder" and "link" below compare
        // contents, where the array's plain pointers would compare addresses.
        for (const std::string aName : aNames) {
            SCOPED_TRACE(aName);
            std::string aItem = m_aHome + "/" + aName;
            if (aName == "folder")
                m_aTree.writeFile("u/folder/inner", "in");
            else if (aName == "link")
                fs::create_symlink(aTarget, aItem);
            else
                m_aTree.writeFile("u/" + aName, aName);
            // A rename keeps the inode and a copy gets a new one, so this number proves both
            // moves. For the link it is the link's own inode, not its target's.
            ino_t nInode = lstatOf(aItem).st_ino;
            std::string aPlace = trash(aJournal, aItem);
            EXPECT_FALSE(exists(aItem));
            EXPECT_EQ(lstatOf(aPlace).st_ino, nInode) << "moved, not copied";
            // One entry exactly, as each round restores its item before the next one starts.
            std::vector<TrashEntry> aListed = aJournal.list();
            ASSERT_EQ(aListed.size(), 1u);
            EXPECT_EQ(aListed[0].eState, State::DONE);
            EXPECT_EQ(aListed[0].aOriginalPath, aItem);
            EXPECT_EQ(aListed[0].nTime, NOW);
            restore(aJournal, aPlace);
            EXPECT_EQ(lstatOf(aItem).st_ino, nInode);
            EXPECT_TRUE(aJournal.list().empty());
            // Both layouts use the same original paths, so the item has to go before the next
            // layout makes it again. For the link, remove_all takes the link and leaves the
            // target, which the check after the loop relies on.
            fs::remove_all(aItem);
        }
        EXPECT_EQ(m_aTree.readFile("target"), "the link's target") << "never followed";
    }
    EXPECT_TRUE(fs::is_empty(m_aTrash + "/info")) << "restored items leave no record";
    EXPECT_TRUE(fs::is_empty(m_aTrash + "/files"));
}

// A reader that knows only the desktop's rules finds our records; every encoded byte reads back.
TEST_F(FreedesktopTrashTest, RecordsAreWhatTheDesktopsReadersExpect)
{
    TrashJournal aJournal(home());
    for (const char* pName : { "a b", "100%", "caf\xE9", "x#y" })
        trash(aJournal, m_aTree.writeFile(std::string("u/") + pName, "x"));
    // Four records are read back without the journal, so a mistake made alike in its writing and
    // its reading would still show.
    auto aInfos = readInfos(m_aTrash);
    ASSERT_EQ(aInfos.size(), 4u);
    for (const char* pName : { "a b", "100%", "caf\xE9", "x#y" }) {
        ASSERT_EQ(aInfos.count(pName), 1u) << pName;
        EXPECT_EQ(aInfos[pName].first, m_aHome + "/" + pName);
        EXPECT_EQ(aInfos[pName].second, localDate(NOW));
        EXPECT_TRUE(exists(m_aTrash + "/files/" + pName));
    }
    // The two spellings side by side: the record's file name holds the raw byte 0xE9, while its
    // Path holds %E9 in capitals and leaves the slashes as they are.
    std::string aText
        = m_aTree.readFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/info/caf\xE9.trashinfo");
    EXPECT_NE(aText.find("/u/caf%E9\n"), std::string::npos) << aText;
    EXPECT_EQ(lstatOf(m_aTrash).st_mode & 0777, 0700u);
    EXPECT_EQ(lstatOf(m_aTrash + "/files").st_mode & 0777, 0700u);
    EXPECT_EQ(lstatOf(m_aTrash + "/info").st_mode & 0777, 0700u);
}

// The first item keeps its name and the count starts at 2, so the names run a.txt, a.txt.2,
// a.txt.3. Each writeFile makes the original anew, as the trash before it moved the file away.
TEST_F(FreedesktopTrashTest, TheSamePathTrashedAgainGetsTheNextFreeName)
{
    TrashJournal aJournal(home());
    std::vector<std::string> aPlaces;
    for (const char* pText : { "first", "second", "third" })
        aPlaces.push_back(trash(aJournal, m_aTree.writeFile("u/a.txt", pText)));
    EXPECT_EQ(aPlaces,
        (std::vector<std::string> {
            m_aTrash + "/files/a.txt", m_aTrash + "/files/a.txt.2", m_aTrash + "/files/a.txt.3" }));
    EXPECT_EQ(aJournal.list().size(), 3u);
    // Another program took the next name: its record is left alone.
    writeInfo("a.txt.4", "[Trash Info]\nPath=/elsewhere\nDeletionDate=2026-01-01T00:00:00\n");
    // A record alone occupies a name, even with nothing under files/. With a.txt.4 claimed that
    // way the item becomes a.txt.5, where taking the name would overwrite the other program's
    // record.
    EXPECT_EQ(trash(aJournal, m_aTree.writeFile("u/a.txt", "fourth")), m_aTrash + "/files/a.txt.5");
}

// As another program trashes: the item and a record written by hand.
TEST_F(FreedesktopTrashTest, AnItemTrashedByAnotherProgramIsListedAndRestored)
{
    // The trash is still without its folders here, as no journal has touched it yet; the other
    // program is played as the first one to use it.
    m_aTree.makeDir(m_aTrash.substr(m_aTree.root().size() + 1) + "/files");
    std::string aPlace = m_aTrash + "/files/My Notes.txt";
    m_aTree.writeFile(aPlace.substr(m_aTree.root().size() + 1), "notes");
    writeInfo("My Notes.txt",
        "[Trash Info]\nPath=" + m_aHome
            + "/docs/My%20Notes.txt\nDeletionDate=2026-12-21T14:03:07\n");
    TrashJournal aJournal(home());
    std::vector<TrashEntry> aListed = aJournal.list();
    ASSERT_EQ(aListed.size(), 1u);
    EXPECT_EQ(aListed[0].eState, State::DONE);
    EXPECT_EQ(aListed[0].aOriginalPath, m_aHome + "/docs/My Notes.txt");
    // Formatting the parsed time again gives the record's text back, which shows that the date was
    // read as local time. Read as UTC it would be off by the zone's distance wherever that is not
    // zero.
    EXPECT_EQ(localDate(aListed[0].nTime), "2026-12-21T14:03:07");
    m_aTree.makeDir("u/docs");
    restore(aJournal, aPlace);
    EXPECT_EQ(m_aTree.readFile("u/docs/My Notes.txt"), "notes");
    EXPECT_FALSE(exists(m_aTrash + "/info/My Notes.txt.trashinfo"));
}

// Records that do not parse, lead out of their trash's reach or have no item are listed as
// damaged; restoring them moves nothing.
TEST_F(FreedesktopTrashTest, HostileRecordsAreListedAsDamagedAndNeverFollowed)
{
    // Shared by the cases whose date is not the point, so that each of them has one fault only and
    // is not refused for a missing date.
    const std::string aDate = "\nDeletionDate=2026-12-21T14:03:07\n";
    // The "binary" text needs its length given: 13 bytes of header line, 5 of "Path=", then "/x",
    // the zero byte and "y" make 22. Built from the plain literal it would end before the zero
    // byte and be an ordinary path.
    const std::pair<const char*, std::string> aCases[] = {
        { "dotdot", "[Trash Info]\nPath=../../etc/passwd" + aDate },
        { "dotdot-absolute", "[Trash Info]\nPath=" + m_aHome + "/../../../etc/passwd" + aDate },
        { "binary", std::string("[Trash Info]\nPath=/x\0y", 22) + aDate },
        { "no-path", "[Trash Info]" + aDate },
        { "no-date", "[Trash Info]\nPath=" + m_aHome + "/x\n" },
        { "bad-date", "[Trash Info]\nPath=" + m_aHome + "/x\nDeletionDate=yesterday\n" },
        { "bad-escape", "[Trash Info]\nPath=/x%zz" + aDate },
        { "escaped-nul", "[Trash Info]\nPath=/x%00" + aDate },
        { "other-group", "[Desktop Entry]\nPath=" + m_aHome + "/x" + aDate },
        { "into-the-trash", "[Trash Info]\nPath=" + m_aTrash + "/info" + aDate },
        { "no-item", "" },
    };
    TrashJournal aJournal(home());
    aJournal.list(); // makes the trash
    for (const auto& [pName, rText] : aCases) {
        std::string aPlace = m_aTrash + "/files/" + pName;
        // Each record but one gets a real item, so what marks it as damaged is the record and not
        // a missing file.
        if (std::string(pName) != "no-item")
            m_aTree.writeFile(aPlace.substr(m_aTree.root().size() + 1), pName);
        // The empty text stands for a faultless record. It is written for "no-item" alone, whose
        // only fault is that files/ holds nothing under its name.
        writeInfo(pName, rText.empty() ? "[Trash Info]\nPath=" + m_aHome + "/gone" + aDate : rText);
    }
    ::symlink("/etc/passwd", (m_aTrash + "/info/link.trashinfo").c_str());
    // Here the record is itself a link to a file outside the trash. Its item exists, so the entry
    // can be damaged only because of the link.
    m_aTree.writeFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/files/link", "l");
    std::vector<TrashEntry> aListed = aJournal.list();
    // Eleven cases and the link make twelve entries: a damaged record is shown and not dropped.
    ASSERT_EQ(aListed.size(), std::size(aCases) + 1);
    for (const TrashEntry& rEntry : aListed) {
        SCOPED_TRACE(rEntry.aTrashPath);
        EXPECT_EQ(rEntry.eState, State::DAMAGED);
        // A damaged entry gives no original path at all, so a caller cannot show or use a place
        // that came from a bad record.
        EXPECT_EQ(rEntry.aOriginalPath, "");
        if (exists(rEntry.aTrashPath)) {
            EXPECT_THROW(aJournal.beginRestore(rEntry.aTrashPath), io::IOException);
        }
    }
    // Ten items from the table and the one for the link are all still in place after the refused
    // restores.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_aTrash + "/files"), {}), 11);
    EXPECT_FALSE(exists(m_aHome + "/x"));
}

// What a process killed between the record and the move, or between the move back and the
// record's removal, left: settled by the next call.
TEST_F(FreedesktopTrashTest, ADeadWritersRecordIsSettledWithItsIntent)
{
    // The name of the operation's marker file. The pending line below refers to it, and the file
    // lies in the trash without a running process behind it, which is what a killed writer leaves.
    const char* const aDead = ".vona-trash-op-00112233445566ff";
    // In all four cases bRecordStays equals bInTrash: where the item lies decides whether the
    // record is kept, whichever action was under way. An item in the trash needs its record, and
    // one at its original place must not have one.
    struct Case {
        const char* pName;
        const char* pAction;
        bool bInTrash;
        bool bRecordStays;
    } const aCases[] = {
        { "trash-not-moved", "trash", false, false },
        { "trash-moved", "trash", true, true },
        { "restore-not-moved", "restore", true, true },
        { "restore-moved", "restore", false, false },
    };
    TrashJournal aJournal(home());
    aJournal.list();
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        std::string aItem = m_aHome + "/" + rCase.pName;
        std::string aPlace = m_aTrash + "/files/" + rCase.pName;
        // The item is written at one of its two places only, as a rename leaves it whole on one
        // side or the other.
        m_aTree.writeFile((rCase.bInTrash ? aPlace : aItem).substr(m_aTree.root().size() + 1), "x");
        // recordText gives the record as the layout itself writes it, so settling meets a valid
        // one and does not take the damaged path.
        writeInfo(rCase.pName, home()->recordText(aItem, NOW));
        // Six fields parted by tabs: state, marker, action, time, place in the trash and original
        // path. The file is written whole in each round, so no entry of the case before is left in
        // it.
        m_aTree.writeFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/.vona-trash-index",
            std::string("pending\t") + aDead + "\t" + rCase.pAction + "\t2026-12-20T10:00:00Z\t"
                + aPlace + "\t" + aItem + "\n");
        m_aTree.writeFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/" + aDead, "");
        // The listing itself settles the pending entry first; no separate call is needed. Its
        // result already shows the settled state.
        std::vector<TrashEntry> aListed = aJournal.list();
        EXPECT_EQ(aListed.size(), rCase.bRecordStays ? 1u : 0u);
        EXPECT_EQ(exists(m_aTrash + "/info/" + rCase.pName + ".trashinfo"), rCase.bRecordStays);
        EXPECT_TRUE(exists(aItem) || exists(aPlace)) << "nothing is lost";
        EXPECT_FALSE(exists(m_aTrash + "/" + aDead));
        // The item is at one of the two places and the record may be gone. fs::remove returns
        // false for a missing file and does not throw, so all three can be removed blindly.
        fs::remove(aItem);
        fs::remove(aPlace);
        fs::remove(m_aTrash + "/info/" + rCase.pName + ".trashinfo");
    }
}

TEST_F(FreedesktopTrashTest, TheFolderSizesCacheFollowsWhenItIsThere)
{
    TrashJournal aJournal(home());
    aJournal.list();
    // A line for some other item, written before the trashing. It has to come through both the
    // adding and the removing of our own line unchanged.
    m_aTree.writeFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/directorysizes",
        "4096 1700000000 old%20one\n");
    m_aTree.writeFile("u/my dir/a", std::string(10000, 'a'));
    std::string aPlace = trash(aJournal, m_aHome + "/my dir");
    std::string aSizes
        = m_aTree.readFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/directorysizes");
    // The line's second field is the time the record file was last changed, in whole seconds, so
    // it is taken from the file and not from NOW.
    struct stat aInfo = lstatOf(m_aTrash + "/info/my dir.trashinfo");
    EXPECT_EQ(aSizes.rfind("4096 1700000000 old%20one\n", 0), 0u) << aSizes;
    EXPECT_NE(aSizes.find(" " + std::to_string(aInfo.st_mtime) + " my%20dir\n"), std::string::npos)
        << aSizes;
    // The second line starts with the size, and stoull stops at the blank after it. Only a lower
    // bound is checked, since what the folder itself and whole blocks add depends on the file
    // system.
    EXPECT_GE(std::stoull(aSizes.substr(aSizes.find('\n') + 1)), 10000u);
    restore(aJournal, aPlace);
    EXPECT_EQ(m_aTree.readFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/directorysizes"),
        "4096 1700000000 old%20one\n");
}

// /dev/shm is a file system of its own here: its items go to its own trash, by a rename.
TEST_F(FreedesktopTrashTest, AnItemOnAnotherFileSystemGoesToThatVolumesTrash)
{
    // A rename works within one device only, so the test needs two different device numbers. Where
    // /dev/shm is missing or shares the home's device there is no second volume to try.
    struct stat aShm, aHomeStatus;
    if (::stat("/dev/shm", &aShm) != 0 || ::stat(m_aTree.home().c_str(), &aHomeStatus) != 0
        || aShm.st_dev == aHomeStatus.st_dev)
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    m_aTree.showVolume("/dev/shm");
    // An array and not a pointer to the literal, as mkdtemp writes the chosen name over the X's.
    char aTemplate[] = "/dev/shm/vona-fdtrash-XXXXXX";
    ASSERT_NE(::mkdtemp(aTemplate), nullptr);
    std::string aFolder = aTemplate;
    std::string aItem = aFolder + "/on shm";
    std::ofstream(aItem) << "shm";
    ino_t nInode = lstatOf(aItem).st_ino;

    TrashPlaces aPlaces(TrashPlaces::Layout::FREEDESKTOP, m_aTrash);
    std::shared_ptr<const TrashLayout> pTrash = aPlaces.forItem(aItem);
    const std::string aVolumeTrash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    ASSERT_EQ(pTrash->directory(), aVolumeTrash);
    TrashJournal aJournal(pTrash);
    std::string aPlace = trash(aJournal, aItem);
    EXPECT_EQ(lstatOf(aPlace).st_ino, nInode) << "renamed, not copied";
    // Taken from the place and not assumed to be "on shm": this trash lies outside the test's
    // tree, and the name gets a number if one of that name is already there.
    std::string aName = aPlace.substr(aPlace.rfind('/') + 1);
    // "/dev/shm/" is 9 bytes, so the expected Path starts with the folder's own name. A volume may
    // be mounted elsewhere another time, and a relative Path still fits then.
    EXPECT_EQ(readInfos(aVolumeTrash)[aName].first, aFolder.substr(9) + "/on shm")
        << "relative to the volume's top";
    ASSERT_NE(aPlaces.holding(aPlace), nullptr);
    EXPECT_EQ(aPlaces.holding(aPlace)->directory(), aVolumeTrash);
    // Looks for this one item and does not count, as the trashes may hold others. The original
    // path is compared in full, so the listing has to put the volume's top back before the
    // relative Path.
    bool bListed = false;
    for (const auto& pListed : aPlaces.all())
        for (const TrashEntry& rEntry : TrashJournal(pListed).list())
            bListed = bListed || (rEntry.aTrashPath == aPlace && rEntry.aOriginalPath == aItem);
    EXPECT_TRUE(bListed) << "the trash can lists the volume's trash";
    restore(aJournal, aPlace);
    EXPECT_EQ(lstatOf(aItem).st_ino, nInode);
    fs::remove_all(aFolder);
}

// Other programs make the home trash and its folders 0755: taken as it is, while a trash others
// can write to is refused before anything moves.
TEST_F(FreedesktopTrashTest, ATrashOnlyThisUserCanWriteIsTakenAsOtherProgramsMadeIt)
{
    // The write bits for group and others decide, 022 together. 0755 has neither; 0775 and 0770
    // have the group's and 0777 has both, so these three are refused. An empty pPart means the
    // trash folder itself.
    const struct {
        const char* pPart;
        mode_t nMode;
        bool bTaken;
    } aCases[] = {
        { "", 0755, true },
        { "/files", 0755, true },
        { "/info", 0755, true },
        { "", 0775, false },
        { "/files", 0777, false },
        { "/info", 0770, false },
    };
    for (const auto& rCase : aCases) {
        SCOPED_TRACE(std::string(rCase.pPart) + " " + std::to_string(rCase.nMode));
        fs::remove_all(m_aTrash);
        // Only the part under test gets the case's mode and the others get 0700, so the outcome
        // hangs on that one. The mode is set by chmod, as mkdir's is cut by the umask: under 022 a
        // 0775 would become 0755 and the case would test nothing.
        for (const char* pPart : { "", "/files", "/info" }) {
            std::string aFolder = m_aTrash + pPart;
            ::mkdir(aFolder.c_str(), 0700);
            ::chmod(aFolder.c_str(), pPart == std::string(rCase.pPart) ? rCase.nMode : 0700);
        }
        TrashJournal aJournal(home());
        std::string aItem = m_aTree.writeFile("u/doc.txt", "notes");
        if (rCase.bTaken) {
            std::string aPlace = trash(aJournal, aItem);
            ASSERT_EQ(aJournal.list().size(), 1u);
            restore(aJournal, aPlace);
        } else {
            // Listing is refused too and not only trashing: records in a folder that others can
            // write to could be theirs.
            EXPECT_THROW(aJournal.beginTrash(aItem, NOW), io::IOException);
            EXPECT_THROW(aJournal.list(), io::IOException);
        }
        EXPECT_EQ(m_aTree.readFile("u/doc.txt"), "notes");
    }
}

// A volume's trash is used only where nobody else can swap a folder of his in for it: the shared
// "$topdir/.Trash" only when it is the administrator's, the user's own "$topdir/.Trash-UID" only
// in a top that nobody else can change.
TEST_F(FreedesktopTrashTest, AVolumesTrashIsUsedOnlyWhereNobodyElseCanSwapIt)
{
    const std::string aUid = std::to_string(::geteuid());
    const struct {
        const char* pName;
        Kind eKind;
        // User 0 is the administrator and 65534 stands for some other user. The sticky bit makes
        // the difference between 01777 and 0777: with it others may add entries but not rename or
        // remove this user's folder, and without it they could put their own in its place.
        uid_t nOwner; // of .Trash, or of the top
        mode_t nMode;
        bool bTaken;
    } aCases[] = {
        { "the administrator's sticky .Trash", Kind::SHARED_VOLUME, 0, 01777, true },
        { "another user's sticky .Trash", Kind::SHARED_VOLUME, 65534, 01777, false },
        { "a top of the administrator's", Kind::OWN_VOLUME, 0, 0755, true },
        { "a sticky top everyone can write to", Kind::OWN_VOLUME, 0, 01777, true },
        { "a top everyone can write to", Kind::OWN_VOLUME, 0, 0777, false },
        { "another user's top", Kind::OWN_VOLUME, 65534, 0755, false },
    };
    for (const auto& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        const std::string aTop = m_aTree.makeDir("volume");
        std::string aTrash = aTop + "/.Trash-" + aUid;
        // The folder whose owner and mode the case sets: the top for a trash of the user's own,
        // ".Trash" for a shared one. The trash itself is not made here, as making it is prepare's
        // part.
        std::string aChanged = aTop;
        if (rCase.eKind == Kind::SHARED_VOLUME) {
            aChanged = m_aTree.makeDir("volume/.Trash");
            aTrash = aChanged + "/" + aUid;
        }
        // Giving a folder to another user takes the administrator's rights, so the test can run
        // only with them.
        ASSERT_EQ(::chown(aChanged.c_str(), rCase.nOwner, rCase.nOwner), 0);
        ASSERT_EQ(::chmod(aChanged.c_str(), rCase.nMode), 0);
        FreedesktopTrashLayout aLayout(aTrash, rCase.eKind, aTop);
        if (rCase.bTaken) {
            EXPECT_TRUE(aLayout.prepare(true));
        } else {
            EXPECT_THROW(aLayout.prepare(true), io::IOException);
            // The refusal has to come before the folder is made, or a refused call would leave a
            // trash in a place others control.
            EXPECT_FALSE(exists(aTrash)) << "nothing is made there";
        }
        fs::remove_all(aTop);
    }
}

} // namespace
} // namespace com::kel::vona::test

// A volume's trash whose folder is swapped for a link to another user's folder after it was
// checked: every later step goes through the folders as they were checked, so nothing reaches
// the link's folder, nothing of it is taken for the user's, and the operation fails saying why.
#include "support/TempTree.hpp"
#include "support/TreeSnapshot.hpp"
#include "trash/FreedesktopTrashLayout.hpp"

#include <com/kel/vona/io.hpp>
#include <filehelper/ItemMove.hpp>
#include <trash/TrashJournal.hpp>
#include <vona/Path.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace com::kel::vona::test {
namespace {

using hierarchy::ItemMove;
using Kind = FreedesktopTrashLayout::Kind;

constexpr std::time_t NOW = 1766300000;
constexpr const char* USER_WORDS = "the user's words";

bool exists(const std::string& rPath)
{
    struct stat aStatus;
    return ::lstat(rPath.c_str(), &aStatus) == 0;
}

// One volume with the user's trash and item, and another user's folder shaped like the trash: an
// item and a record of the item's name, ready to be taken for the user's.
struct Scene {
    Scene(const TempTree& rTree, const std::string& rName)
        : aTop(rTree.makeDir(rName + "/volume"))
        , aTrash(aTop + "/.Trash-" + std::to_string(::geteuid()))
        , aItem(rTree.writeFile(rName + "/volume/doc.txt", USER_WORDS))
        , aAttacker(rTree.makeDir(rName + "/attacker"))
        , aAway(rTree.path(rName + "/away"))
    {
        rTree.writeFile(rName + "/attacker/files/doc.txt", "not the user's");
        rTree.writeFile(rName + "/attacker/info/doc.txt.trashinfo",
            "[Trash Info]\nPath=doc.txt\nDeletionDate=2026-01-01T00:00:00\n");
    }

    std::shared_ptr<FreedesktopTrashLayout> layout() const
    {
        return std::make_shared<FreedesktopTrashLayout>(aTrash, Kind::OWN_VOLUME, aTop);
    }

    // The trash's folder rFolder ("" for the trash itself) goes to aAway, and a link to the
    // attacker's folder of that name takes its place.
    void swap(const std::string& rFolder) const
    {
        const std::string aFolder = rFolder.empty() ? aTrash : aTrash + "/" + rFolder;
        const std::string aTheirs = rFolder.empty() ? aAttacker : aAttacker + "/" + rFolder;
        ASSERT_EQ(::rename(aFolder.c_str(), aAway.c_str()), 0) << aFolder;
        ASSERT_EQ(::symlink(aTheirs.c_str(), aFolder.c_str()), 0) << aFolder;
    }

    // Where the trash's entry rBelow ("files/doc.txt") really is once rFolder was swapped.
    std::string real(const std::string& rBelow, const std::string& rFolder) const
    {
        if (rFolder.empty())
            return joinPath(aAway, rBelow);
        if (rBelow.starts_with(rFolder + "/"))
            return joinPath(aAway, rBelow.substr(rFolder.size() + 1));
        return joinPath(aTrash, rBelow);
    }

    // Moves the item as the provider does, through the folder the journal opened; the
    // operation's end may fail (io::IOException).
    void move(TrashJournal& rJournal, TrashJournal::Operation& rOperation, bool bRestore) const
    {
        ItemMove aMove(bRestore ? rOperation.trashPath() : aItem,
            bRestore ? rOperation.originalPath() : rOperation.trashPath());
        if (bRestore)
            aMove.setSourceFolder(rOperation.trashFolder());
        else
            aMove.setDestinationFolder(rOperation.trashFolder());
        EXPECT_EQ(aMove.run(), 0);
        rJournal.finish(rOperation);
    }

    std::string aTop;
    std::string aTrash;
    std::string aItem;
    std::string aAttacker;
    std::string aAway;
};

// Swapped right after the check, the trash or the restore does not begin and leaves nothing
// behind: the item stays where it was. Swapped once the operation began, the move goes to the
// folder as checked (a restore brings back the user's item, not the other one) and the end of the
// operation fails, saying that the folder is a link now.
TEST(TrashFolderSwapTest, AFolderSwappedForALinkAfterItsCheckIsNeverFollowed)
{
    TempTree aTree;
    int nCase = 0;
    for (const std::string aFolder : { "", "files", "info" }) {
        for (bool bRestore : { false, true }) {
            for (bool bOnceBegun : { false, true }) {
                SCOPED_TRACE(std::string(bRestore ? "restore" : "trash") + ", "
                    + (aFolder.empty() ? "the trash" : aFolder) + " swapped "
                    + (bOnceBegun ? "once the operation began" : "right after the check"));
                const Scene aScene(aTree, "case" + std::to_string(++nCase));
                if (bRestore) {
                    TrashJournal aJournal(aScene.layout());
                    TrashJournal::Operation aOperation = aJournal.beginTrash(aScene.aItem, NOW);
                    aScene.move(aJournal, aOperation, false);
                }
                const Snapshot aAttackers = snapshot(aScene.aAttacker);
                std::shared_ptr<FreedesktopTrashLayout> pLayout = aScene.layout();
                bool bSwapped = false;
                if (!bOnceBegun)
                    pLayout->setAfterCheck([&] {
                        if (!std::exchange(bSwapped, true))
                            aScene.swap(aFolder);
                    });
                TrashJournal aJournal(pLayout);
                std::string aMessage;
                try {
                    TrashJournal::Operation aOperation = bRestore
                        ? aJournal.beginRestore(aScene.aTrash + "/files/doc.txt")
                        : aJournal.beginTrash(aScene.aItem, NOW);
                    if (bOnceBegun)
                        aScene.swap(aFolder);
                    aScene.move(aJournal, aOperation, bRestore);
                } catch (const io::IOException& rError) {
                    aMessage = stringToPath(rError.Message);
                }

                EXPECT_EQ(snapshot(aScene.aAttacker), aAttackers) << "nothing reaches the link";
                EXPECT_NE(
                    aMessage.find(bOnceBegun ? "is a link" : "was replaced while it was in use"),
                    std::string::npos)
                    << aMessage;
                const bool bInTrash = bOnceBegun != bRestore;
                const std::string aThere
                    = bInTrash ? aScene.real("files/doc.txt", aFolder) : aScene.aItem;
                EXPECT_EQ(fileBytes(aThere), USER_WORDS) << "the user's item is at " << aThere;
                EXPECT_FALSE(
                    exists(bInTrash ? aScene.aItem : aScene.real("files/doc.txt", aFolder)));
                // A restore whose end failed leaves the record for the next settling.
                EXPECT_EQ(
                    exists(aScene.real("info/doc.txt.trashinfo", aFolder)), bRestore || bOnceBegun);
            }
        }
    }
}

// A trash across file systems killed before its copy was in place leaves the source whole. Its
// settling, with files/ swapped after the check for a link to a folder that holds a look-alike
// of the copy (same name, size and time), finds no copy in the trash and removes nothing.
TEST(TrashFolderSwapTest, SettlingAKilledCopyLooksOnlyIntoTheCheckedFolder)
{
    TempTree aTree;
    const Scene aScene(aTree, "scene");
    ASSERT_TRUE(aScene.layout()->prepare(true));
    const std::string aDead = ".vona-trash-op-00112233445566ff";
    const std::string aPlace = aScene.aTrash + "/files/doc.txt";
    const std::string aTrash = aScene.aTrash.substr(aTree.root().size() + 1);
    aTree.writeFile(aTrash + "/.vona-trash-index",
        "pending\t" + aDead + "\ttrash-copy\t2026-12-20T10:00:00Z\t" + aPlace + "\t" + aScene.aItem
            + "\n");
    aTree.writeFile(aTrash + "/" + aDead, "");
    aTree.writeFile(
        aTrash + "/info/doc.txt.trashinfo", aScene.layout()->recordText(aScene.aItem, NOW));
    const std::string aLookAlike = aScene.aAttacker + "/files/doc.txt";
    aTree.writeFile("scene/attacker/files/doc.txt", "the user's WORDS");
    struct stat aItem;
    ASSERT_EQ(::lstat(aScene.aItem.c_str(), &aItem), 0);
    const struct timespec aTimes[2] = { aItem.st_atim, aItem.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, aLookAlike.c_str(), aTimes, 0), 0);
    const Snapshot aAttackers = snapshot(aScene.aAttacker);

    std::shared_ptr<FreedesktopTrashLayout> pLayout = aScene.layout();
    bool bSwapped = false;
    pLayout->setAfterCheck([&] {
        if (!std::exchange(bSwapped, true))
            aScene.swap("files");
    });
    TrashJournal(pLayout).list();

    EXPECT_EQ(fileBytes(aScene.aItem), USER_WORDS) << "the source stays whole";
    EXPECT_EQ(snapshot(aScene.aAttacker), aAttackers);
    EXPECT_FALSE(exists(aScene.aTrash + "/info/doc.txt.trashinfo")) << "the trash was settled";
}

// A listing with files/ swapped after the check for a link to a folder without the item still
// lists the user's item: it looks into files/ as it was checked.
TEST(TrashFolderSwapTest, AListingLooksOnlyIntoTheCheckedFolders)
{
    TempTree aTree;
    const Scene aScene(aTree, "scene");
    TrashJournal aFirst(aScene.layout());
    TrashJournal::Operation aOperation = aFirst.beginTrash(aScene.aItem, NOW);
    aScene.move(aFirst, aOperation, false);
    ASSERT_EQ(::unlink((aScene.aAttacker + "/files/doc.txt").c_str()), 0);

    std::shared_ptr<FreedesktopTrashLayout> pLayout = aScene.layout();
    bool bSwapped = false;
    pLayout->setAfterCheck([&] {
        if (!std::exchange(bSwapped, true))
            aScene.swap("files");
    });
    std::vector<TrashEntry> aListed = TrashJournal(pLayout).list();

    ASSERT_EQ(aListed.size(), 1u);
    EXPECT_EQ(aListed[0].eState, TrashEntry::State::DONE);
    EXPECT_EQ(aListed[0].aOriginalPath, aScene.aItem);
}

} // namespace
} // namespace com::kel::vona::test

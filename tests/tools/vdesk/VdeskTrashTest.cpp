// vdesk trash in both layouts: what the listing shows of each item, and --empty deleting all, old
// or named items for good only when approved, each item before its record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// Each test fills a new trash for each layout named here, runs vdesk commands on it and compares
// the exit code, the printed text or what is left on disk. The FilledTrash constructor writes the
// layout setting, creates files, deletes them through vdesk and then backdates two of the items,
// so that age filters have something to match. Tests name items by the short keys of m_aItems, and
// expectLeft() holds one set of such keys against the listing, the files, the records and the link
// target outside. Commands change the trash, so no two cases share one.
const char* const LAYOUTS[] = { "own", "freedesktop" };

// A moment ten years back: 2016-12-20T10:00:00Z.
constexpr std::time_t OLD = 1482228000;

// A private home whose trash, in the layout given, holds an old file, an old folder with links to
// outside the trash, and two deletions of the same path.
class FilledTrash {
public:
    explicit FilledTrash(const std::string& rLayout = "own")
        : m_bDesktop(rLayout == "freedesktop")
    {
        m_aDocs = m_aTree.makeDir("home/docs");
        // The setting has to be there before the first trash() below: inTrash() works out places
        // for this layout only.
        m_aTree.writeFile("home/.config/vona/settings", "Trash-Layout = " + rLayout + "\n");
        m_aTrash = m_bDesktop ? m_aTree.path("home/.local/share/Trash")
                              : m_aTree.home() + "/.qv-fsys-trash";
        m_aTarget = m_aTree.writeFile("outside/target.txt", "must survive");
        m_aTree.writeFile("home/docs/old.txt", "old");
        m_aTree.writeFile("home/docs/folder/sub/inner.txt", "inner");
        // One link leads to a file and the next to a folder, both outside the trash. A deletion
        // that followed either could reach target.txt, which expectLeft() reads back.
        EXPECT_EQ(::symlink(m_aTarget.c_str(), (m_aDocs + "/folder/sub/link").c_str()), 0);
        EXPECT_EQ(::symlink(m_aTree.path("outside").c_str(), (m_aDocs + "/folder/dir").c_str()), 0);
        trash("old.txt");
        trash("folder");
        // The same path twice: both deletions are kept.
        m_aTree.writeFile("home/docs/new.txt", "first");
        trash("new.txt");
        m_aTree.writeFile("home/docs/new.txt", "second");
        trash("new.txt");
        // The second deletion of new.txt is expected under the same name with .2 added. The map
        // stays as it is when a command deletes items, so expectLeft() can still look for those
        // that should be gone.
        m_aItems = { { "old", inTrash("old.txt") }, { "folder", inTrash("folder") },
            { "new", inTrash("new.txt") }, { "new2", inTrash("new.txt") + ".2" } };
        // Both deletions of new.txt keep their present date, so --older-than 30 separates them
        // from old.txt and folder.
        if (m_bDesktop) {
            ageRecord("old.txt");
            ageRecord("folder");
            // Only the folder gets a size line, and it replaces the file's whole content.
            // expectLeft() relies on this: an empty directorysizes means that the folder's line is
            // gone.
            m_aTree.writeFile(relative(m_aTrash) + "/directorysizes", "5 1482228000 folder\n");
        } else {
            ageInIndex({ inTrash("old.txt"), inTrash("folder") });
        }
    }

    void trash(const std::string& rName)
    {
        // Deleting through vdesk, not by moving files, leaves the index and the records as the
        // program itself writes them.
        VdeskResult aTrash = runVdesk({ "rm", "--trash", m_aDocs + "/" + rName });
        EXPECT_EQ(aTrash.nExit, 0) << aTrash.aErr;
    }

    std::string inTrash(const std::string& rName) const
    {
        // The own layout repeats the whole absolute path below the trash, so m_aDocs brings its
        // own leading slash; the desktop one puts items directly under files. An empty name gives
        // the folder with a slash at its end, which the "@trash/" mark needs.
        return m_bDesktop ? m_aTrash + "/files/" + rName : m_aTrash + m_aDocs + "/" + rName;
    }

    std::string relative(const std::string& rPath) const
    {
        // Cuts off the root and the slash after it: with a root of /tmp/x, /tmp/x/home/a becomes
        // home/a. The path must lie below the root.
        return rPath.substr(m_aTree.root().size() + 1);
    }

    // Dates the entries of those places ten years back.
    void ageInIndex(const std::set<std::string>& rPlaces)
    {
        const std::string aIndex = relative(m_aTrash) + "/.vona-trash-index";
        std::string aAged;
        for (const std::string& rLine : linesOf(m_aTree.readFile(aIndex))) {
            // A line is a date, a tab and a place. Only the date is replaced, and only if
            // everything after the first tab equals one of the places, so a longer path that
            // merely begins with one does not match. A line without a tab is kept as it is.
            std::size_t nTab = rLine.find('\t');
            bool bAged = nTab != std::string::npos && rPlaces.count(rLine.substr(nTab + 1));
            aAged += (bAged ? "2016-12-20T10:00:00Z" + rLine.substr(nTab) : rLine) + "\n";
        }
        m_aTree.writeFile(aIndex, aAged);
    }

    // The same for the record of a desktop trash, which holds a local time.
    void ageRecord(const std::string& rName)
    {
        const std::string aRecord = relative(m_aTrash) + "/info/" + rName + ".trashinfo";
        struct tm aLocal;
        ::localtime_r(&OLD, &aLocal);
        char aDate[64];
        // strftime() copies the text before the first % unchanged. In a zone one hour ahead of UTC
        // the result ends in 11:00:00, which the listing with --utc must turn back into 10:00:00Z.
        std::strftime(aDate, sizeof aDate, "DeletionDate=%Y-%m-%dT%H:%M:%S", &aLocal);
        std::string aAged;
        for (const std::string& rLine : linesOf(m_aTree.readFile(aRecord)))
            aAged += (rLine.rfind("DeletionDate=", 0) == 0 ? std::string(aDate) : rLine) + "\n";
        m_aTree.writeFile(aRecord, aAged);
    }

    // The names of the items still listed.
    std::set<std::string> listed()
    {
        VdeskResult aList = runVdesk({ "--json", "trash" });
        EXPECT_EQ(aList.nExit, 0) << aList.aErr;
        std::set<std::string> aNames;
        // The JSON is searched as text. The closing quote after the place matters: without it,
        // new.txt would also be found in the entry of new.txt.2.
        for (const auto& [rName, rPlace] : m_aItems)
            if (aList.aOut.find("\"url\":\"file://" + rPlace + "\"") != std::string::npos)
                aNames.insert(rName);
        return aNames;
    }

    // What is left of every item (and of its record and size line in a desktop trash), and of
    // what the folder's links point at.
    void expectLeft(const std::set<std::string>& rLeft)
    {
        // The listing and the disk are checked separately, so an item that is gone from one but
        // not from the other fails.
        EXPECT_EQ(listed(), rLeft);
        for (const auto& [rName, rPlace] : m_aItems) {
            bool bLeft = rLeft.count(rName) > 0;
            EXPECT_EQ(fs::exists(fs::symlink_status(rPlace)), bLeft) << rName;
            // The record takes the last part of the item's place, so new2 is looked up as
            // new.txt.2.trashinfo. In the own layout both sides of the comparison below are false.
            std::string aRecord
                = m_aTrash + "/info/" + fs::path(rPlace).filename().string() + ".trashinfo";
            EXPECT_EQ(m_bDesktop && fs::exists(aRecord), m_bDesktop && bLeft) << aRecord;
        }
        bool bSizeLine
            = m_bDesktop && !m_aTree.readFile(relative(m_aTrash) + "/directorysizes").empty();
        EXPECT_EQ(bSizeLine, m_bDesktop && rLeft.count("folder") > 0);
        EXPECT_EQ(m_aTree.readFile("outside/target.txt"), "must survive");
    }

    bool m_bDesktop;
    TempTree m_aTree;
    std::string m_aDocs;
    std::string m_aTrash;
    std::string m_aTarget;
    std::map<std::string, std::string> m_aItems;
};

} // namespace

TEST(VdeskTrashTest, TheListingShowsTheOriginalPlaceTheDateAndTheSize)
{
    for (const char* pLayout : LAYOUTS) {
        SCOPED_TRACE(pLayout);
        FilledTrash aTrash(pLayout);
        VdeskResult aText = runVdesk({ "--utc", "trash" });
        ASSERT_EQ(aText.nExit, 0) << aText.aErr;
        EXPECT_EQ(linesOf(aText.aOut).size(), 4u) << aText.aOut;
        // The columns are date, size, original place and place in the trash, two spaces apart; 3
        // is the length of "old".
        EXPECT_NE(aText.aOut.find("2016-12-20T10:00:00Z  3  file://" + aTrash.m_aDocs
                      + "/old.txt  file://" + aTrash.inTrash("old.txt") + "\n"),
            std::string::npos)
            << aText.aOut;
        // The file's bytes and the links' own: what they point at is not counted.
        std::size_t nFolder = 5 + aTrash.m_aTarget.size() + aTrash.m_aTree.path("outside").size();
        // A link's own size is the length of the path it holds. If the outside folder's path had
        // 20 characters, target.txt's would have 31, and the sum would be 5 + 31 + 20 = 56. A
        // listing that printed the 5 from directorysizes would fail here.
        EXPECT_NE(aText.aOut.find(
                      "  " + std::to_string(nFolder) + "  file://" + aTrash.m_aDocs + "/folder  "),
            std::string::npos)
            << aText.aOut;
        VdeskResult aJson = runVdesk({ "--json", "trash" });
        EXPECT_NE(aJson.aOut.find("\"url\":\"file://" + aTrash.inTrash("new.txt")
                      + ".2\",\"original\":\"file://" + aTrash.m_aDocs + "/new.txt\""),
            std::string::npos)
            << aJson.aOut;
        // Of the files, only the one holding "second" has six bytes; "first" has five and "old"
        // three.
        EXPECT_NE(aJson.aOut.find("\"size\":6,\"state\":\"trashed\""), std::string::npos)
            << aJson.aOut;
    }
}

// The pairs refer to the array's own elements, so the array must outlive the returned vector. All
// cases come for one layout, then all again for the next: nine cases give eighteen runs.
template <class Case, std::size_t N>
std::vector<std::pair<const char*, const Case&>> casesInEveryLayout(const Case (&rCases)[N])
{
    std::vector<std::pair<const char*, const Case&>> aAll;
    for (const char* pLayout : LAYOUTS)
        for (const Case& rCase : rCases)
            aAll.emplace_back(pLayout, rCase);
    return aAll;
}

TEST(VdeskTrashTest, EmptyDeletesOnlyWhatItWasToldAndOnlyWhenApproved)
{
    // "@docs/" and "@trash/" stand for the case's own folders.
    const std::set<std::string> aAll { "old", "folder", "new", "new2" };
    // An item must meet both conditions when names and an age are given: of old.txt and new.txt
    // with --older-than 30, only old.txt goes. One name that is not in the trash stops the whole
    // command, so old.txt stays although it was named and approved.
    struct Case {
        const char* pName;
        std::vector<std::string> aArguments;
        int nExit;
        std::set<std::string> aLeft;
        std::string aError; // all that goes to standard error
    } const aCases[] = {
        { "all", { "--answer", "approve", "trash", "--empty" }, 0, {}, "" },
        { "older than", { "--answer", "approve", "trash", "--empty", "--older-than", "30" }, 0,
            { "new", "new2" }, "" },
        { "named by the original place: its latest deletion",
            { "--answer", "approve", "trash", "--empty", "@docs/new.txt" }, 0,
            { "old", "folder", "new" }, "" },
        { "named by the place in the trash",
            { "--answer", "approve", "trash", "--empty", "@trash/folder", "@trash/new.txt" }, 0,
            { "old", "new2" }, "" },
        { "named and old",
            { "--answer", "approve", "trash", "--empty", "--older-than", "30", "@trash/old.txt",
                "@trash/new.txt" },
            0, { "folder", "new", "new2" }, "" },
        { "disapproved", { "--answer", "disapprove", "trash", "--empty" }, 1, aAll,
            "vdesk: nothing was deleted: not approved\n" },
        { "not answered", { "trash", "--empty" }, 1, aAll,
            "vdesk: nothing was deleted: not approved\n" },
        { "a named item not in the trash",
            { "--answer", "approve", "trash", "--empty", "@trash/old.txt", "@docs/none" }, 1, aAll,
            "vdesk: @docs/none: not in the trash\n" },
        { "a negative age", { "--answer", "approve", "trash", "--empty", "--older-than", "-1" }, 2,
            aAll, "vdesk: --older-than takes a whole number, not '-1'\n" },
    };
    for (const auto& [pLayout, rCase] : casesInEveryLayout(aCases)) {
        SCOPED_TRACE(std::string(pLayout) + ": " + rCase.pName);
        FilledTrash aTrash(pLayout);
        // The paths are known only once aTrash exists, so the marks are replaced here, in the
        // arguments and the expected error alike. Each search starts again at the beginning, so a
        // replacement containing its own mark would never end.
        auto placed = [&](std::string aText) {
            for (const auto& [pMark, aPlace] : { std::pair { "@docs/", aTrash.m_aDocs + "/" },
                     std::pair { "@trash/", aTrash.inTrash("") } })
                for (std::size_t n; (n = aText.find(pMark)) != std::string::npos;)
                    aText.replace(n, std::string(pMark).size(), aPlace);
            return aText;
        };
        std::vector<std::string> aArguments;
        for (const std::string& rArgument : rCase.aArguments)
            aArguments.push_back(placed(rArgument));
        VdeskResult aEmpty = runVdesk(aArguments);
        EXPECT_EQ(aEmpty.nExit, rCase.nExit) << aEmpty.aErr;
        // Compared as a whole, so an unexpected message fails even a case that exits with 0.
        EXPECT_EQ(aEmpty.aErr, placed(rCase.aError));
        aTrash.expectLeft(rCase.aLeft);
    }
}

TEST(VdeskTrashTest, TheLastEmptyLeavesNoItemAndNoRecord)
{
    for (const char* pLayout : LAYOUTS) {
        SCOPED_TRACE(pLayout);
        FilledTrash aTrash(pLayout);
        VdeskResult aEmpty = runVdesk({ "--answer", "approve", "--json", "trash", "--empty" });
        ASSERT_EQ(aEmpty.nExit, 0) << aEmpty.aErr;
        EXPECT_NE(aEmpty.aOut.find("{\"kind\":\"purged\",\"url\":\"file://"
                      + aTrash.inTrash("old.txt") + "\",\"original\":\"file://" + aTrash.m_aDocs
                      + "/old.txt\",\"size\":3,\"error\":null}"),
            std::string::npos)
            << aEmpty.aOut;
        // The journal's index and the layout's own folders and files stay, empty.
        std::set<std::string> aLeft;
        // The walk is recursive, so in the own layout the folders that repeated the original path
        // must be gone too.
        for (const auto& rEntry : fs::recursive_directory_iterator(aTrash.m_aTrash))
            aLeft.insert(fs::relative(rEntry.path(), aTrash.m_aTrash).string());
        std::set<std::string> aExpected { ".vona-trash-index" };
        if (aTrash.m_bDesktop)
            aExpected = { ".vona-trash-index", "files", "info", "directorysizes" };
        EXPECT_EQ(aLeft, aExpected);
        EXPECT_EQ(runVdesk({ "trash" }).aOut, "");
        // With items in the trash, the same unanswered command exits with 1.
        EXPECT_EQ(runVdesk({ "trash", "--empty" }).nExit, 0) << "nothing to ask about";
    }
}

TEST(VdeskTrashTest, RestoreTriesEveryItemAndSaysWhichStayed)
{
    for (const char* pLayout : LAYOUTS) {
        SCOPED_TRACE(pLayout);
        FilledTrash aTrash(pLayout);
        const std::string aMissing = aTrash.m_aDocs + "/nothere";
        // The missing names stand first and last, so stopping at the first failure would leave
        // old.txt and folder in the trash. One of these two is named by its original place, the
        // other by its place in the trash.
        VdeskResult aRestore = runVdesk({ "restore", aMissing, aTrash.m_aDocs + "/old.txt",
            aTrash.inTrash("folder"), aTrash.m_aDocs + "/nothere-either" });
        EXPECT_EQ(aRestore.nExit, 1);
        EXPECT_EQ(aRestore.aErr,
            "vdesk: " + aMissing + ": not in the trash\nvdesk: " + aMissing
                + "-either: not in the trash\n");
        EXPECT_TRUE(fs::exists(aTrash.m_aDocs + "/old.txt"));
        EXPECT_TRUE(fs::exists(aTrash.m_aDocs + "/folder/sub/inner.txt"));
        EXPECT_EQ(aTrash.listed(), (std::set<std::string> { "new", "new2" }));
    }
}

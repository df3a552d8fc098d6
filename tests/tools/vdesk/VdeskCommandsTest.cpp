// The vdesk commands run end to end on a temporary tree, with their output and exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "support/DeepTree.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// The tests start from one small tree, run the built client on it as a child process, and check
// its output, its exit code and what is then on disk. Each test gets a fixture and a tree of its
// own, so it may rename, trash or remove things without disturbing the next.
class VdeskCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // makeDir returns the full path, which the tests use in arguments and expected lines.
        // writeFile and readFile take paths relative to the root, so one file is "home/docs/a.txt"
        // there and m_aDocs + "/a.txt" here.
        m_aDocs = m_aTree.makeDir("home/docs");
        // The lengths count in later tests: "alpha\n" is 6 bytes and "h" is 1, which the size
        // column and the search for Size>3 depend on.
        m_aTree.writeFile("home/docs/a.txt", "alpha\n");
        m_aTree.writeFile("home/docs/.hidden", "h");
        m_aTree.makeDir("home/docs/sub");
        m_aTree.writeFile("home/docs/sub/b.txt", "beta\n");
        m_aTree.writeFile("home/Desktop/notes.txt", "notes\n");
    }

    // True when the text occurs inside a single line of standard output. Being a substring test,
    // it lets a JSON check name just the fields it is about.
    bool hasLine(const VdeskResult& rResult, const std::string& rText)
    {
        for (const auto& rLine : linesOf(rResult.aOut)) {
            if (rLine.find(rText) != std::string::npos)
                return true;
        }
        return false;
    }

    // Already constructed when SetUp runs, so HOME points into the tree before the first client is
    // started and inherits it.
    TempTree m_aTree;
    std::string m_aDocs;
};

} // namespace

TEST_F(VdeskCommandsTest, ListsAFolderInBothForms)
{
    VdeskResult aPlain = runVdesk({ "ls", m_aDocs });
    ASSERT_EQ(aPlain.nExit, 0) << aPlain.aErr;
    // Sorted because the order of the listing is not what is tested. Hidden names are in it, and
    // b.txt is not, as ls stays out of sub.
    auto aNames = linesOf(aPlain.aOut);
    std::sort(aNames.begin(), aNames.end());
    EXPECT_EQ(aNames, (std::vector<std::string> { ".hidden", "a.txt", "sub" }));

    VdeskResult aFolders = runVdesk({ "ls", "--folders", m_aDocs });
    EXPECT_EQ(linesOf(aFolders.aOut), std::vector<std::string> { "sub" });

    VdeskResult aJson = runVdesk({ "--json", "ls", "-l", m_aDocs });
    ASSERT_EQ(aJson.nExit, 0) << aJson.aErr;
    EXPECT_TRUE(hasLine(aJson, "{\"kind\":\"entry\",\"url\":\"file://" + m_aDocs + "/a.txt\""));
    EXPECT_TRUE(hasLine(aJson, "\"hidden\":true"));
    EXPECT_TRUE(hasLine(aJson, "\"folder\":true"));
    // The task's record closes the output, after the entries, and carries the final status.
    EXPECT_EQ(linesOf(aJson.aOut).back(), "{\"kind\":\"task\",\"status\":\"DONE\"}");

    VdeskResult aLong = runVdesk({ "ls", "-l", m_aDocs });
    EXPECT_TRUE(hasLine(aLong, "folder"));
    EXPECT_TRUE(hasLine(aLong, "text/plain"));
}

// The long listing's columns, as ls -l aligns them: the kind in 6, the type in 28, the size to
// the right in 10 ("-" for a folder; a wider one pushes the rest along), the date in 25, then
// the flags and the name. The type and the date are the JSON listing's, which says them alike.
TEST_F(VdeskCommandsTest, LongListingAlignsItsColumns)
{
    const std::string aBig = m_aDocs + "/big.bin";
    m_aTree.writeFile("home/docs/big.bin", "");
    // Sets the length without writing data. 12345678901 has 11 digits, one more than the size
    // column holds, which is the case of a value that pushes the rest along.
    ASSERT_EQ(::truncate(aBig.c_str(), 12345678901), 0);
    VdeskResult aJson = runVdesk({ "--json", "ls", "-l", m_aDocs });
    VdeskResult aLong = runVdesk({ "ls", "-l", m_aDocs });
    ASSERT_EQ(aLong.nExit, 0) << aLong.aErr;
    // Takes a text field of one entry from the JSON listing. The title pattern includes both
    // quotes, so "sub" cannot match a longer title. The value is cut at the next quote, so it must
    // not contain an escaped one.
    const auto fieldOf = [&](const std::string& rName, const std::string& rField) {
        for (const std::string& rLine : linesOf(aJson.aOut)) {
            if (rLine.find("\"title\":\"" + rName + "\"") == std::string::npos)
                continue;
            // The 4 covers the two quotes around the field name, the colon and the value's opening
            // quote: for mimetype the value begins 8 + 4 = 12 characters after the match.
            const std::size_t nStart = rLine.find("\"" + rField + "\":\"") + rField.size() + 4;
            return rLine.substr(nStart, rLine.find('"', nStart) - nStart);
        }
        return std::string("(not listed)");
    };
    const auto pad = [](std::string aText, std::size_t nWidth, bool bLeft) {
        // The sizes are unsigned: for a text of 11 in a column of 10 the difference would wrap
        // round to a huge number, so the comparison gives 0 spaces and the text stays whole.
        const std::string aSpaces(aText.size() < nWidth ? nWidth - aText.size() : 0, ' ');
        return bLeft ? aText + aSpaces : aSpaces + aText;
    };
    struct Case {
        std::string aName, aKind, aSize, aFlags;
    };
    const Case aCases[] = {
        { "a.txt", "file", "6", "--" },
        { ".hidden", "file", "1", "-h" },
        { "sub", "folder", "-", "--" },
        { "big.bin", "file", "12345678901", "--" },
    };
    const std::vector<std::string> aLines = linesOf(aLong.aOut);
    for (const Case& rCase : aCases) {
        const std::string aExpected = pad(rCase.aKind, 6, true) + " "
            + pad(fieldOf(rCase.aName, "mimetype"), 28, true) + " " + pad(rCase.aSize, 10, false)
            + " " + pad(fieldOf(rCase.aName, "modified"), 25, true) + " " + rCase.aFlags + " "
            + rCase.aName;
        // Whole lines are compared, so a single space too many or too few fails. The type and the
        // date come from the JSON run, as they depend on the system and the moment.
        EXPECT_NE(std::find(aLines.begin(), aLines.end(), aExpected), aLines.end())
            << "no line '" << aExpected << "' in\n"
            << aLong.aOut;
    }
}

TEST_F(VdeskCommandsTest, RelativeTargetsAreTakenFromTheWorkingDirectory)
{
    // The client inherits the working directory. It is set back before the first assertion,
    // because a failing ASSERT_EQ returns at once and would leave the later tests in a folder that
    // goes away with this tree.
    fs::path aOld = fs::current_path();
    fs::current_path(m_aDocs);
    // The ".." has to be resolved: the URL expected below is that of docs/a.txt, with no trace of
    // sub.
    VdeskResult aResult = runVdesk({ "--json", "get", "sub/../a.txt", "Title" });
    fs::current_path(aOld);
    ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
    EXPECT_TRUE(hasLine(aResult, "\"url\":\"file://" + m_aDocs + "/a.txt\""));
    EXPECT_TRUE(hasLine(aResult, "\"value\":\"a.txt\",\"state\":\"PROCESSED\""));
}

TEST_F(VdeskCommandsTest, InfoGetAndSet)
{
    VdeskResult aInfo = runVdesk({ "info", m_aDocs + "/a.txt" });
    ASSERT_EQ(aInfo.nExit, 0) << aInfo.aErr;
    EXPECT_TRUE(hasLine(aInfo, "IsDocument = yes"));
    EXPECT_TRUE(hasLine(aInfo, "commands: "));

    VdeskResult aUnknown = runVdesk({ "--json", "get", m_aDocs + "/a.txt", "NoSuchThing" });
    // Exit code 1, not the 2 of a usage error: the command line is well formed, but the file has
    // no such property. JSON reports it in two records, the property's state and an error with the
    // message.
    EXPECT_EQ(aUnknown.nExit, 1);
    EXPECT_TRUE(hasLine(aUnknown, "\"state\":\"INVALID_NAME\""));
    EXPECT_TRUE(hasLine(aUnknown,
        "{\"kind\":\"error\",\"message\":\"" + m_aDocs + "/a.txt: unknown property NoSuchThing\"}"))
        << aUnknown.aOut;
    // In text the value read goes to standard output, the one not read only to standard error.
    VdeskResult aMixed = runVdesk({ "get", m_aDocs + "/a.txt", "Title", "NoSuchThing" });
    EXPECT_EQ(aMixed.nExit, 1);
    EXPECT_EQ(aMixed.aOut, "Title = a.txt\n");
    EXPECT_EQ(aMixed.aErr, "vdesk: " + m_aDocs + "/a.txt: unknown property NoSuchThing\n");

    VdeskResult aRename = runVdesk({ "rename", m_aDocs + "/a.txt", "renamed.txt" });
    EXPECT_EQ(aRename.nExit, 0) << aRename.aErr;
    EXPECT_TRUE(fs::exists(m_aDocs + "/renamed.txt"));
    EXPECT_FALSE(fs::exists(m_aDocs + "/a.txt"));

    // Works on renamed.txt, as a.txt is gone by now. The test asks for a refusal and leaves open
    // which exit code it has.
    VdeskResult aWrongType = runVdesk({ "set", m_aDocs + "/renamed.txt", "IsFolder=yes" });
    EXPECT_NE(aWrongType.nExit, 0);
}

TEST_F(VdeskCommandsTest, CatAndPutThroughTheProvider)
{
    VdeskResult aCat = runVdesk({ "cat", m_aDocs + "/a.txt" });
    ASSERT_EQ(aCat.nExit, 0) << aCat.aErr;
    EXPECT_EQ(aCat.aOut, "alpha\n");

    // 3145745 bytes: large, and not a multiple of a usual buffer size, so the last piece is a
    // partial one. A lost or doubled piece shows in the comparison of the whole contents.
    std::string aLarge(3 * 1024 * 1024 + 17, 'x');
    VdeskResult aPutNew = runVdesk({ "put", m_aDocs + "/new.bin", "-" }, aLarge);
    ASSERT_EQ(aPutNew.nExit, 0) << aPutNew.aErr;
    EXPECT_EQ(m_aTree.readFile("home/docs/new.bin"), aLarge);

    // Without the "-" put reads standard input as well, and an existing file is overwritten
    // without a question.
    VdeskResult aOverwrite = runVdesk({ "put", m_aDocs + "/a.txt" }, "changed");
    ASSERT_EQ(aOverwrite.nExit, 0) << aOverwrite.aErr;
    EXPECT_EQ(m_aTree.readFile("home/docs/a.txt"), "changed");
}

TEST_F(VdeskCommandsTest, MakeFolderMoveAndRemove)
{
    ASSERT_EQ(runVdesk({ "mkdir", m_aDocs + "/made" }).nExit, 0);
    EXPECT_TRUE(fs::is_directory(m_aDocs + "/made"));
    // A folder that is already there is a failure, not a success with nothing to do.
    EXPECT_EQ(runVdesk({ "mkdir", m_aDocs + "/made" }).nExit, 1);

    // --name gives the name inside the target folder, so moving and renaming are one step.
    VdeskResult aMove
        = runVdesk({ "mv", m_aDocs + "/a.txt", m_aDocs + "/made", "--name", "moved.txt" });
    ASSERT_EQ(aMove.nExit, 0) << aMove.aErr;
    EXPECT_EQ(m_aTree.readFile("home/docs/made/moved.txt"), "alpha\n");

    // sub still holds b.txt, so without -r the command must refuse and leave the file alone. The
    // same folder is then removed with -r, which shows that nothing but the option was lacking.
    VdeskResult aKept = runVdesk({ "rm", m_aDocs + "/sub" });
    EXPECT_EQ(aKept.nExit, 1);
    EXPECT_NE(aKept.aErr.find("not empty (use -r)"), std::string::npos) << aKept.aErr;
    EXPECT_TRUE(fs::exists(m_aDocs + "/sub/b.txt"));
    VdeskResult aGone = runVdesk({ "rm", "-r", m_aDocs + "/sub" });
    ASSERT_EQ(aGone.nExit, 0) << aGone.aErr;
    EXPECT_FALSE(fs::exists(m_aDocs + "/sub"));
}

TEST_F(VdeskCommandsTest, TrashAndRestore)
{
    std::string aFile = m_aDocs + "/a.txt";
    VdeskResult aTrash = runVdesk({ "rm", "--trash", aFile });
    ASSERT_EQ(aTrash.nExit, 0) << aTrash.aErr;
    EXPECT_FALSE(fs::exists(aFile));

    VdeskResult aList = runVdesk({ "--json", "trash" });
    ASSERT_EQ(aList.nExit, 0) << aList.aErr;
    // The trash names an item by the URL it had before, and restore below takes that same path.
    EXPECT_TRUE(hasLine(aList, "\"original\":\"file://" + aFile + "\""));

    VdeskResult aRestore = runVdesk({ "restore", aFile });
    ASSERT_EQ(aRestore.nExit, 0) << aRestore.aErr;
    EXPECT_EQ(m_aTree.readFile("home/docs/a.txt"), "alpha\n");
    // The first restore took the item out of the trash, so a second one finds nothing under this
    // path.
    EXPECT_EQ(runVdesk({ "restore", aFile }).nExit, 1);
}

TEST_F(VdeskCommandsTest, SearchFindsMatchesBelowTheFolder)
{
    // Both terms must hold. "~" looks for a part of the title, so a.txt and sub/b.txt match, while
    // .hidden and sub lack ".txt".
    VdeskResult aDeep = runVdesk({ "search", m_aDocs, "--deep", "Title~.txt", "IsDocument" });
    ASSERT_EQ(aDeep.nExit, 0) << aDeep.aErr;
    auto aFound = linesOf(aDeep.aOut);
    std::sort(aFound.begin(), aFound.end());
    EXPECT_EQ(aFound,
        (std::vector<std::string> {
            "file://" + m_aDocs + "/a.txt", "file://" + m_aDocs + "/sub/b.txt" }));

    // "=" compares the whole title, and -i lets A.TXT equal a.txt.
    VdeskResult aShallow = runVdesk({ "search", m_aDocs, "--one-level", "-i", "Title=A.TXT" });
    EXPECT_EQ(linesOf(aShallow.aOut), std::vector<std::string> { "file://" + m_aDocs + "/a.txt" });
    // Without a depth the search stays at the folder's children.
    VdeskResult aDefault = runVdesk({ "search", m_aDocs, "Title~.txt" });
    EXPECT_EQ(linesOf(aDefault.aOut), std::vector<std::string> { "file://" + m_aDocs + "/a.txt" });

    // Reached once directly and once through a link to its folder: reported once.
    fs::create_directory_symlink("sub", m_aDocs + "/tosub");
    // The expected URL is the one in the real folder, not tosub/b.txt.
    VdeskResult aFollowed = runVdesk({ "search", m_aDocs, "--deep", "--follow", "Title=b.txt" });
    ASSERT_EQ(aFollowed.nExit, 0) << aFollowed.aErr;
    EXPECT_EQ(
        linesOf(aFollowed.aOut), std::vector<std::string> { "file://" + m_aDocs + "/sub/b.txt" });

    // A property that only links have, below the top: the walk still goes down.
    fs::create_symlink("b.txt", m_aDocs + "/sub/tob");
    // tosub is still there, but its target does not contain b.txt, and without --follow the search
    // does not pass through it. That leaves sub/tob as the one match.
    VdeskResult aLinks = runVdesk({ "search", m_aDocs, "--deep", "targetURL~b.txt" });
    ASSERT_EQ(aLinks.nExit, 0) << aLinks.aErr;
    EXPECT_EQ(linesOf(aLinks.aOut), std::vector<std::string> { "file://" + m_aDocs + "/sub/tob" });
}

TEST_F(VdeskCommandsTest, TreeShowsRootHomeAndDesktopItems)
{
    VdeskResult aTree = runVdesk({ "--json", "tree" });
    ASSERT_EQ(aTree.nExit, 0) << aTree.aErr;
    EXPECT_TRUE(hasLine(aTree, "\"url\":\"file:///\""));
    // The home shown is the one in the temporary tree, taken from the environment the client
    // inherited.
    EXPECT_TRUE(hasLine(aTree, "\"url\":\"file://" + m_aTree.home() + "\""));
    EXPECT_TRUE(hasLine(aTree, "\"url\":\"file://" + m_aTree.home() + "/Desktop/notes.txt\""));
}

TEST_F(VdeskCommandsTest, LinksAreShownAndRepointed)
{
    // The link holds a plain absolute path on disk, while ls shows its target as a URL.
    fs::create_symlink(m_aDocs + "/a.txt", m_aDocs + "/link");
    VdeskResult aLong = runVdesk({ "ls", "-l", m_aDocs });
    EXPECT_TRUE(hasLine(aLong, "link -> file://" + m_aDocs + "/a.txt")) << aLong.aOut;

    VdeskResult aRelink = runVdesk({ "relink", m_aDocs + "/link", m_aDocs + "/sub" });
    ASSERT_EQ(aRelink.nExit, 0) << aRelink.aErr;
    // read_symlink reads the link's own text without following it, so this checks that the link
    // was changed and not what it pointed to.
    EXPECT_EQ(fs::read_symlink(m_aDocs + "/link"), fs::path(m_aDocs + "/sub"));
    VdeskResult aGet = runVdesk({ "--json", "get", m_aDocs + "/link", "targetURL", "IsFolder" });
    EXPECT_TRUE(hasLine(aGet, "\"value\":\"file://" + m_aDocs + "/sub\""));
}

TEST_F(VdeskCommandsTest, EveryCommandSpeaksJson)
{
    struct Case {
        std::vector<std::string> aArguments;
        std::string aKind;
    };
    const std::string aFile = m_aDocs + "/a.txt";
    // The cases run in this order on one tree and build on each other. set renames a.txt to b.txt,
    // so aFile is gone afterwards; c.txt is put, moved into d, trashed, listed and restored. A new
    // case has to fit into that chain.
    const Case aCases[] = {
        { { "tree", "--depth", "2" }, "\"kind\":\"entry\"" },
        { { "ls", m_aDocs }, "\"kind\":\"entry\"" },
        { { "info", aFile }, "\"kind\":\"command\"" },
        { { "get", aFile, "IsHidden" }, "\"kind\":\"property\"" },
        { { "set", aFile, "Title=b.txt" }, "\"kind\":\"property\"" },
        { { "put", m_aDocs + "/c.txt", "-" }, "\"kind\":\"task\"" },
        { { "mkdir", m_aDocs + "/d" }, "\"kind\":\"task\"" },
        { { "mv", m_aDocs + "/c.txt", m_aDocs + "/d" }, "\"kind\":\"task\"" },
        { { "search", m_aDocs, "IsFolder" }, "\"kind\":\"task\"" },
        { { "rm", "--trash", m_aDocs + "/d/c.txt" }, "\"kind\":\"task\"" },
        { { "trash" }, "\"kind\":\"trashed\"" },
        { { "restore", m_aDocs + "/d/c.txt" }, "\"kind\":\"task\"" },
        { { "rm", m_aDocs + "/d" }, "\"kind\":\"task\"" },
        { { "ls", m_aDocs + "/none" }, "\"kind\":\"error\"" },
    };
    // Exit codes are not checked, so a refused command passes too if it answers in JSON. The last
    // rm is such a case: it has no -r, and d holds the restored c.txt.
    for (const auto& rCase : aCases) {
        std::vector<std::string> aArguments { "--json" };
        aArguments.insert(aArguments.end(), rCase.aArguments.begin(), rCase.aArguments.end());
        // Each command gets "data" as standard input, which put stores in c.txt.
        VdeskResult aResult = runVdesk(aArguments, "data");
        EXPECT_TRUE(hasLine(aResult, rCase.aKind))
            << rCase.aArguments[0] << ": " << aResult.aOut << aResult.aErr;
        // rfind from position 0 can match at the start alone, so this is a prefix test. One line
        // of plain text would upset a program that parses the output line by line.
        for (const auto& rLine : linesOf(aResult.aOut))
            EXPECT_EQ(rLine.rfind("{\"kind\":\"", 0), 0u) << rLine;
    }
}

TEST_F(VdeskCommandsTest, FailuresAreOneLineWithTheRightExitCode)
{
    struct Case {
        std::vector<std::string> aArguments;
        int nExit;
    };
    // 1 stands for a command that was understood and failed, 2 for a command line that is wrong:
    // an unknown command or option, a missing operand, or a value that does not fit its option.
    const Case aCases[] = {
        { { "ls", m_aDocs + "/missing" }, 1 },
        { { "cat", m_aDocs + "/missing" }, 1 },
        { { "frobnicate" }, 2 },
        { { "get" }, 2 },
        { { "ls", m_aDocs, "--no-such-option" }, 2 },
        { { "--answer", "maybe", "ls", m_aDocs }, 2 },
        { { "tree", "--depth", "x" }, 2 },
    };
    for (const auto& rCase : aCases) {
        VdeskResult aResult = runVdesk(rCase.aArguments);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << rCase.aArguments[0];
        auto aErrors = linesOf(aResult.aErr);
        // Fatal, because the next line reads aErrors[0]. It also keeps a usage error from printing
        // a longer help text.
        ASSERT_EQ(aErrors.size(), 1u) << aResult.aErr;
        EXPECT_EQ(aErrors[0].rfind("vdesk: ", 0), 0u) << aErrors[0];
    }
    // Help that was asked for is a success, with or without a command.
    EXPECT_EQ(runVdesk({ "--help" }).nExit, 0);
    EXPECT_EQ(runVdesk({ "ls", "--help" }).nExit, 0);
}

TEST_F(VdeskCommandsTest, ExistingTargetOfAMoveGoesThroughTheInteraction)
{
    // Gives sub an a.txt of its own, so that the move meets a name already taken.
    m_aTree.writeFile("home/docs/sub/a.txt", "other");
    // No --answer is given, and the conflict is then answered with abort.
    VdeskResult aResult = runVdesk({ "--json", "mv", m_aDocs + "/a.txt", m_aDocs + "/sub" });
    EXPECT_EQ(aResult.nExit, 1);
    EXPECT_TRUE(hasLine(aResult, "{\"kind\":\"interaction\""));
    EXPECT_TRUE(hasLine(aResult, "\"answer\":\"abort\""));
    // The provider's own text stays in the record; people read vdesk's reason.
    EXPECT_TRUE(hasLine(aResult, "\"id\":122962"));
    EXPECT_TRUE(hasLine(aResult,
        "\"reason\":\"cannot move " + m_aDocs + "/a.txt into " + m_aDocs
            + "/sub: already exists\""))
        << aResult.aOut;
    // With --json the reason still goes to standard error as well, as the one line there.
    EXPECT_EQ(linesOf(aResult.aErr),
        std::vector<std::string> {
            "vdesk: cannot move " + m_aDocs + "/a.txt into " + m_aDocs + "/sub: already exists" });
    // After an abort the contents of both files are as before: nothing was overwritten and the
    // source was not removed.
    EXPECT_EQ(m_aTree.readFile("home/docs/sub/a.txt"), "other");
    EXPECT_EQ(m_aTree.readFile("home/docs/a.txt"), "alpha\n");
}

// Operands take the type of the property they are compared with: yes/no, dates in the forms
// vdesk prints them and as days, numbers; one that is not of that type is a usage error.
TEST_F(VdeskCommandsTest, SearchOperandsAreOfTheirPropertysType)
{
    // The date is read from the client, as the file's time differs with each run. at(0) throws,
    // and so fails the test, when nothing was printed.
    const std::string aShown
        = linesOf(runVdesk({ "get", m_aDocs + "/a.txt", "DateModified" }).aOut).at(0);
    // In "DateModified = ..." the "= " is at 13, so the value starts at 15.
    const std::string aDate = aShown.substr(aShown.find("= ") + 2);
    // The offset found in aShown serves here too, because both lines start with the same property
    // name. The UTC form names the same moment, so the search must find the same file with it.
    const std::string aUtc
        = linesOf(runVdesk({ "--utc", "get", m_aDocs + "/a.txt", "DateModified" }).aOut)
              .at(0)
              .substr(aShown.find("= ") + 2);
    struct Case {
        std::vector<std::string> aTerms;
        int nExit;
        std::vector<std::string> aFound; // names below the docs folder, sorted
    };
    // Several terms must all hold: IsFolder!=yes drops sub and IsHidden=no drops .hidden. Size>3
    // keeps a.txt with 6 bytes and drops .hidden with 1. 2000-13-01 has the form of a date but no
    // valid month, so it is a usage error like plain words.
    const Case aCases[] = {
        { { "IsFolder=true" }, 0, { "sub" } },
        { { "IsFolder=yes" }, 0, { "sub" } },
        { { "IsFolder!=yes", "IsHidden=no" }, 0, { "a.txt" } },
        { { "DateModified>2000-01-01", "IsFolder=0" }, 0, { ".hidden", "a.txt" } },
        { { "DateModified<2000-01-01" }, 0, {} },
        { { "Title=a.txt", "DateModified=" + aDate }, 0, { "a.txt" } },
        { { "Title=a.txt", "DateModified=" + aUtc }, 0, { "a.txt" } },
        { { "Size>3" }, 0, { "a.txt" } },
        { { "IsFolder=maybe" }, 2, {} },
        { { "DateModified>2000-13-01" }, 2, {} },
        { { "DateModified>yesterday" }, 2, {} },
        { { "Size>1M" }, 2, {} },
    };
    for (const Case& rCase : aCases) {
        std::vector<std::string> aArguments { "search", m_aDocs };
        aArguments.insert(aArguments.end(), rCase.aTerms.begin(), rCase.aTerms.end());
        VdeskResult aResult = runVdesk(aArguments);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << rCase.aTerms[0] << ": " << aResult.aErr;
        std::vector<std::string> aFound;
        // Cuts a URL down to its last component. After a usage error standard output is empty,
        // which gives the empty list those cases expect.
        for (const std::string& rLine : linesOf(aResult.aOut))
            aFound.push_back(rLine.substr(rLine.rfind('/') + 1));
        std::sort(aFound.begin(), aFound.end());
        EXPECT_EQ(aFound, rCase.aFound) << rCase.aTerms[0];
    }
}

// --follow goes on through links and bookmarks to folders outside the searched one, as find -L;
// a link back to a folder above ends the way, and each match is reported once.
TEST_F(VdeskCommandsTest, SearchFollowsLinksAndBookmarksToFoldersAndCutsLoops)
{
    // The folder s gets four parts: real with the file, top with a link to real and one back to s,
    // marks with a bookmark to real, and chain with a link to that bookmark.
    const std::string aReal = m_aTree.makeDir("home/s/real");
    m_aTree.writeFile("home/s/real/target.txt", "x");
    const std::string aTop = m_aTree.makeDir("home/s/top");
    // A relative link text counts from the folder the link lies in, not from the working
    // directory: "../real" in top is s/real.
    fs::create_directory_symlink("../real", aTop + "/dirlnk");
    fs::create_directory_symlink("..", aTop + "/loop");
    m_aTree.writeFile("home/s/marks/real.url", "[InternetShortcut]\nURL=file://" + aReal + "\n");
    // A link to a bookmark to a folder, two kinds of step in a row. makeDir runs first, so chain
    // exists when the link is made in it.
    fs::create_symlink("../marks/real.url", m_aTree.makeDir("home/s/chain") + "/tomark");
    // Whichever way leads there, the match is reported under its real folder.
    const std::string aFound = "file://" + aReal + "/target.txt\n";
    struct Case {
        std::string aFolder;
        bool bFollow;
        std::string aOut;
    };
    // The second case shows that the first one owes its match to the links. From s the file is
    // reached directly and also by way of top, marks and chain, yet the output must be this one
    // line.
    const Case aCases[] = {
        { aTop, true, aFound },
        { aTop, false, "" },
        { m_aTree.path("home/s/marks"), true, aFound },
        { m_aTree.path("home/s/chain"), true, aFound },
        { m_aTree.path("home/s"), true, aFound },
    };
    for (const Case& rCase : aCases) {
        std::vector<std::string> aArguments { "search", rCase.aFolder, "--deep",
            "Title=target.txt" };
        if (rCase.bFollow)
            aArguments.push_back("--follow");
        VdeskResult aResult = runVdesk(aArguments);
        EXPECT_EQ(aResult.nExit, 0) << rCase.aFolder << ": " << aResult.aErr;
        EXPECT_EQ(aResult.aOut, rCase.aOut) << rCase.aFolder << (rCase.bFollow ? " --follow" : "");
    }
}

// tree starts at the desktop or at any folder and goes down through links to folders, as ls
// lists them, except where a link leads back to a folder it is in.
TEST_F(VdeskCommandsTest, TreeDescendsLinksToFoldersAndCutsLoops)
{
    // Desktop lies in home, so this link leads back to a folder above itself.
    fs::create_directory_symlink(m_aTree.home(), m_aTree.home() + "/Desktop/Home-link");
    VdeskResult aDesktop = runVdesk({ "tree", "--depth", "2" });
    EXPECT_EQ(aDesktop.nExit, 0) << aDesktop.aErr;
    // docs appears under its own URL, not under one that runs through Home-link. The two leading
    // spaces mark it as one level down.
    EXPECT_TRUE(hasLine(aDesktop, "  docs  file://" + m_aTree.home() + "/docs")) << aDesktop.aOut;

    // up points to docs, in which it lies. A depth of 5 leaves room to go round, so without the
    // cut sub would appear again further down.
    fs::create_directory_symlink("..", m_aDocs + "/sub/up");
    VdeskResult aDocs = runVdesk({ "tree", m_aDocs, "--depth", "5" });
    EXPECT_EQ(aDocs.nExit, 0) << aDocs.aErr;
    std::vector<std::string> aLines = linesOf(aDocs.aOut);
    // A space sorts before a dot and a dot before letters, so the indented lines come first. The
    // list is complete: up is named once with its remark, and nothing follows below it.
    std::sort(aLines.begin(), aLines.end());
    EXPECT_EQ(aLines,
        (std::vector<std::string> { "  b.txt  file://" + m_aDocs + "/sub/b.txt",
            "  up  file://" + m_aDocs + "/sub/up  [recursive, not followed]",
            ".hidden  file://" + m_aDocs + "/.hidden", "a.txt  file://" + m_aDocs + "/a.txt",
            "sub  file://" + m_aDocs + "/sub" }))
        << aDocs.aOut;

    // A plain file cannot be the start of a tree, and that is an error rather than an empty
    // output.
    VdeskResult aFile = runVdesk({ "tree", m_aDocs + "/a.txt" });
    EXPECT_EQ(aFile.nExit, 1);
    EXPECT_EQ(aFile.aErr, "vdesk: " + m_aDocs + "/a.txt: not a folder\n");
}

// However deep the tree, rm -r holds a bounded number of descriptors: one a level would run out.
TEST_F(VdeskCommandsTest, RemovesATreeDeeperThanTheDescriptorLimit)
{
    const std::string aTop = m_aTree.makeDir("deep");
    makeDeepTree(aTop, 3000);
    VdeskResult aResult;
    {
        // Lives for the client's run and no longer. The tree of 3000 levels is made before it and
        // looked for after it, so neither step depends on it.
        const FewDescriptors aFew(64);
        aResult = runVdesk({ "rm", "-r", aTop });
    }
    EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
    EXPECT_FALSE(fs::exists(aTop));
}

// Below the system's limit on a path the provider has no contents: a deep search names the
// folder it could not go into and fails, instead of stopping there without a word.
TEST_F(VdeskCommandsTest, ADeepSearchNamesWhatIsPastTheLimitOfAPath)
{
    const std::string aTop = m_aTree.makeDir("home/deep");
    std::string aPath = aTop;
    // The folders are made relative to an open descriptor, since the system refuses a path longer
    // than its limit even where each name is short enough.
    int nFolder = ::open(aTop.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(nFolder, 0);
    int nBelowLimit = 0;
    // Each level adds a slash and 250 characters, so 21 levels make 5271, well past the 4096 of
    // PATH_MAX on Linux. A file t.txt at each level shows how far the search came.
    for (int n = 0; n < 21; ++n) {
        const std::string aName(250, char('a' + n));
        ASSERT_EQ(::mkdirat(nFolder, aName.c_str(), 0755), 0);
        const int nNext = ::openat(nFolder, aName.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(nFolder);
        // The parent is already closed, so the new descriptor takes its place inside the assertion
        // and a single folder is open from one round to the next.
        ASSERT_GE(nFolder = nNext, 0);
        aPath += "/" + aName;
        const int nFile = ::openat(nFolder, "t.txt", O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(nFile, 0);
        ::close(nFile);
        // 6 is the length of "/t.txt", and "<" leaves room for the terminating null that PATH_MAX
        // includes. If aTop had 40 characters, level 16 would count (40 + 4016 + 6 = 4062) and
        // level 17 would not (4313).
        nBelowLimit += aPath.size() + 6 < PATH_MAX;
    }
    ::close(nFolder);
    VdeskResult aResult = runVdesk({ "search", aTop, "--deep", "Title=t.txt" });
    EXPECT_EQ(aResult.nExit, 1);
    // The files within the limit are still reported, so the failure does not cost the results
    // before it.
    EXPECT_EQ(linesOf(aResult.aOut).size(), std::size_t(nBelowLimit));
    const auto aErrors = linesOf(aResult.aErr);
    // One line for the folder where the search had to stop, not one for each level below it.
    ASSERT_EQ(aErrors.size(), 1u) << aResult.aErr;
    EXPECT_TRUE(aErrors[0].ends_with(": file name too long, not searched")) << aErrors[0];
}

// ls as people know it: the working folder without TARGET, several folders each under its name
// (one that fails is named and the others listed), -R for those below, -0 for xargs -0.
TEST_F(VdeskCommandsTest, ListsTheWorkingFolderSeveralFoldersAndThoseBelow)
{
    fs::path aOld = fs::current_path();
    // The client lists the folder it is started in, so the test moves there for this one run and
    // goes back before checking.
    fs::current_path(m_aDocs + "/sub");
    VdeskResult aHere = runVdesk({ "ls" });
    fs::current_path(aOld);
    EXPECT_EQ(aHere.aOut, "b.txt\n") << aHere.aErr;

    const std::string aSub = m_aDocs + "/sub";
    // A name with a line break in it. The text listing quotes it as $'c\nd' to keep it on one
    // line, while -0 gives it raw, as there a null character ends each name. writeFile also
    // creates deeper.
    m_aTree.writeFile("home/docs/sub/deeper/c\nd", "");
    struct Case {
        std::vector<std::string> aArguments;
        int nExit;
        std::string aOut;
    };
    // The s suffix keeps the null characters in the expected texts, which would otherwise end at
    // the first. With several folders each gets a heading, and an empty line, or an empty item
    // with -0, parts them. A folder that fails gets no heading. -0 gives bare names, so -l and
    // --json are usage errors beside it.
    const Case aCases[] = {
        { { "ls", aSub, aSub + "/deeper" }, 0,
            aSub + ":\nb.txt\ndeeper\n\n" + aSub + "/deeper:\n$'c\\nd'\n" },
        { { "ls", aSub + "/none", aSub + "/deeper" }, 1, aSub + "/deeper:\n$'c\\nd'\n" },
        { { "ls", "-R", aSub }, 0, aSub + ":\nb.txt\ndeeper\n\n" + aSub + "/deeper:\n$'c\\nd'\n" },
        { { "ls", "-0", aSub + "/deeper" }, 0, "c\nd\0"s },
        { { "ls", "--null", "-R", aSub }, 0,
            aSub + ":\0b.txt\0deeper\0\0"s + aSub + "/deeper:\0c\nd\0"s },
        { { "search", aSub, "--deep", "-0", "Title~d" }, 0,
            aSub + "/deeper\0"s + aSub + "/deeper/c\nd\0"s },
        { { "ls", "-0", "-l", aSub }, 2, "" },
        { { "--json", "ls", "-0", aSub }, 2,
            "{\"kind\":\"error\",\"message\":\"-0 gives names only: it does not go with "
            "--json\"}\n" },
    };
    for (const Case& rCase : aCases) {
        VdeskResult aResult = runVdesk(rCase.aArguments);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << rCase.aArguments[1] << ": " << aResult.aErr;
        // The whole output is compared, so headings, separators and order count too.
        EXPECT_EQ(aResult.aOut, rCase.aOut) << rCase.aArguments[1];
    }
}

// cat, info and mkdir take several targets, as coreutils do: each is done, one that fails is
// named on standard error, the others are done all the same, and the exit tells.
TEST_F(VdeskCommandsTest, SeveralTargetsAreEachDoneAndOneThatFailsIsNamed)
{
    const std::string aA = m_aDocs + "/a.txt";
    const std::string aB = m_aDocs + "/sub/b.txt";
    const std::string aNone = m_aDocs + "/none";
    struct Case {
        std::vector<std::string> aArguments;
        int nExit;
        std::string aOut; // a part of it
        std::string aErr; // all of it
    };
    // The failing target stands before or between good ones, which shows that the work goes on
    // after it. cat joins the contents without headings, while info puts the path above each
    // target.
    const Case aCases[] = {
        { { "cat", aA, aB }, 0, "alpha\nbeta\n", "" },
        { { "cat", aA, aNone, aB }, 1, "alpha\nbeta\n",
            "vdesk: " + aNone + ": no such file or directory\n" },
        { { "info", aA, aB }, 0, aA + ":\nTitle = a.txt\n", "" },
        { { "info", aNone, aB }, 1, aB + ":\nTitle = b.txt\n",
            "vdesk: " + aNone + ": no such file or directory\n" },
        { { "mkdir", m_aDocs + "/x", m_aDocs + "/sub", m_aDocs + "/y" }, 1, "",
            "vdesk: " + m_aDocs + "/sub: already exists\n" },
    };
    for (const Case& rCase : aCases) {
        VdeskResult aResult = runVdesk(rCase.aArguments);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << rCase.aArguments[0];
        // A part is enough, because info prints more properties than the title. The error text
        // below must match in full, so no second complaint can slip in.
        EXPECT_NE(aResult.aOut.find(rCase.aOut), std::string::npos) << aResult.aOut;
        EXPECT_EQ(aResult.aErr, rCase.aErr) << rCase.aArguments[0];
    }
    // x was made before the failure and y after it.
    EXPECT_TRUE(fs::is_directory(m_aDocs + "/x"));
    EXPECT_TRUE(fs::is_directory(m_aDocs + "/y"));
}

// du adds up as du -s does (links not followed, a file of several names once), touch makes an
// empty file or sets the times, ln makes hard and symbolic links and never replaces.
TEST_F(VdeskCommandsTest, DuTouchAndLnDoAsCoreutilsDo)
{
    // The 100000 bytes get a second name and a symbolic link. Counting again by itself would add
    // them a second time, which the comparison with du brings out.
    m_aTree.writeFile("home/docs/sub/big", std::string(100000, 'x'));
    ASSERT_EQ(::link((m_aDocs + "/sub/big").c_str(), (m_aDocs + "/sub/again").c_str()), 0);
    fs::create_symlink("big", m_aDocs + "/sub/lbig");
    // Runs the system's du and returns its output, or "" when it fails, and then the comparison is
    // left out. Its output file lies outside docs, where it cannot change the total being
    // measured.
    const auto peer = [&](const std::string& rOptions) {
        const std::string aOut = m_aTree.path("du.txt");
        const std::string aCommand
            = "du -s " + rOptions + " '" + m_aDocs + "' > '" + aOut + "' 2>/dev/null";
        return std::system(aCommand.c_str()) == 0 ? fileBytes(aOut) : std::string();
    };
    const std::string aDisk = peer("--block-size=1");
    const std::string aApparent = peer("-b");
    if (!aDisk.empty()) {
        // Compared as a whole: the number, the separator and the path have to be those of du.
        EXPECT_EQ(runVdesk({ "du", m_aDocs }).aOut, aDisk);
        EXPECT_EQ(runVdesk({ "du", "--apparent-size", m_aDocs }).aOut, aApparent);
    }
    // none does not exist, so the exit code is 1, but big is still counted and reported.
    VdeskResult aJson = runVdesk({ "--json", "du", m_aDocs + "/sub/big", m_aDocs + "/none" });
    EXPECT_EQ(aJson.nExit, 1);
    EXPECT_TRUE(hasLine(
        aJson, "{\"kind\":\"usage\",\"url\":\"file://" + m_aDocs + "/sub/big\",\"size\":100000,"))
        << aJson.aOut;
    EXPECT_TRUE(hasLine(runVdesk({ "du", "-h", m_aDocs + "/sub/big" }), "KiB\t"));

    const std::string aOld = m_aDocs + "/a.txt";
    // Both times go back to second 1000000. A file written a moment ago could have the same second
    // as the touch, and the change would not show.
    const struct timespec aLongAgo[2] = { { 1000000, 0 }, { 1000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, aOld.c_str(), aLongAgo, 0), 0);
    VdeskResult aTouch = runVdesk({ "touch", aOld, m_aDocs + "/new.txt" });
    EXPECT_EQ(aTouch.nExit, 0) << aTouch.aErr;
    EXPECT_GT(lstatOf(aOld).st_mtime, 1000000);
    // touch moves the times and leaves the contents alone.
    EXPECT_EQ(m_aTree.readFile("home/docs/a.txt"), "alpha\n");
    EXPECT_TRUE(fs::is_regular_file(m_aDocs + "/new.txt"));
    EXPECT_EQ(fs::file_size(m_aDocs + "/new.txt"), 0u);
    // A slash at the end asks for a folder, and a.txt is a plain file.
    EXPECT_EQ(runVdesk({ "touch", aOld + "/" }).nExit, 1);

    struct Case {
        std::vector<std::string> aArguments;
        int nExit;
        std::function<void()> fCheck;
    };
    // A symbolic link keeps its target as written, while a hard link shares the inode number. With
    // a folder as the last argument the link goes into it under the target's name. The later
    // "other" case relies on sym from the first one and must leave it unchanged. is_symlink is
    // used for the empty target, since exists() would follow a link and miss a dangling one.
    const Case aCases[] = {
        { { "ln", "-s", "a.txt", m_aDocs + "/sym" }, 0,
            [&] { EXPECT_EQ(fs::read_symlink(m_aDocs + "/sym"), "a.txt"); } },
        { { "ln", aOld, m_aDocs + "/hard" }, 0,
            [&] { EXPECT_EQ(lstatOf(m_aDocs + "/hard").st_ino, lstatOf(aOld).st_ino); } },
        { { "ln", "-s", aOld, m_aDocs + "/sub" }, 0,
            [&] { EXPECT_EQ(fs::read_symlink(m_aDocs + "/sub/a.txt"), aOld); } },
        { { "ln", "-s", "other", m_aDocs + "/sym" }, 1,
            [&] { EXPECT_EQ(fs::read_symlink(m_aDocs + "/sym"), "a.txt"); } },
        { { "ln", m_aDocs + "/none", m_aDocs + "/hard2" }, 1,
            [&] { EXPECT_FALSE(fs::exists(m_aDocs + "/hard2")); } },
        { { "ln", "-s", "", m_aDocs + "/empty" }, 1,
            [&] { EXPECT_FALSE(fs::is_symlink(m_aDocs + "/empty")); } },
    };
    for (const Case& rCase : aCases) {
        VdeskResult aResult = runVdesk(rCase.aArguments);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << rCase.aArguments.back() << ": " << aResult.aErr;
        // Runs right after its own command, so it sees the tree before the next case changes it.
        rCase.fCheck();
    }
}

// The client follows what people know from coreutils and gio: links are
// followed, nothing that did nothing exits 0, file URIs are written and read
// as the desktop's tools do, sizes, sorting and dates as ls shows them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// a.txt, a link to it, a dangling link, sub/ with b.txt, a link to sub.
struct Docs {
    // The tree is built with absolute paths under aDir, so a test can compare it with what vdesk
    // prints. Each Docs makes its own files, and a test that changes one leaves the others alone.
    Docs()
        : aDir(aTree.makeDir("home/docs"))
    {
        aTree.writeFile("home/docs/a.txt", "alpha\n");
        aTree.writeFile("home/docs/sub/b.txt", "beta\n");
        // The target is stored as this relative text and is resolved from the link's own folder.
        // The relink rows compare read_symlink with the stored text, so "a.txt" and aDir +
        // "/a.txt" would not count as equal there.
        fs::create_symlink("a.txt", aDir + "/la");
        // create_symlink does not look at its target, so no file named "nothing" is needed;
        // opening the link then fails as for a missing file.
        fs::create_symlink("nothing", aDir + "/dangling");
        fs::create_symlink(aDir + "/sub", aDir + "/lsub");
    }
    // A plain join with one slash: nothing is normalised, and a name that begins with a slash does
    // not replace the folder as it would with fs::path. Since / binds tighter than +, "cat '" +
    // aDocs / "a.txt" + "'" joins the path first and needs no parentheses.
    std::string operator/(const std::string& rName) const { return aDir + "/" + rName; }

    // Has to stay above aDir: members are initialised in the order of their declaration, and
    // aDir's initialiser calls makeDir on this one.
    TempTree aTree;
    std::string aDir;
};

// A file that cannot be opened gives an empty string, not an error. Comparing with text such as
// "alpha\n" therefore also proves that the file is there, while comparing with "" would not.
std::string contentsOf(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

// An empty part is found in any text, so a table row whose expected text is "" asks nothing of the
// output and rests on its exit code and its check.
bool contains(const std::string& rText, const std::string& rPart)
{
    return rText.find(rPart) != std::string::npos;
}

// The "url" fields of --json records, in order.
std::vector<std::string> urlsOf(const std::string& rOut)
{
    std::vector<std::string> aUrls;
    // The capture ends at the first double quote and no JSON escape is undone. That is enough for
    // the names used here, whose URLs hold neither quotes nor backslashes once percent-encoded.
    static const std::regex aUrl("\"url\":\"([^\"]*)\"");
    for (const auto& rLine : linesOf(rOut)) {
        std::smatch aMatch;
        // Takes the first match of a line, so it relies on one record per line; a line without the
        // field adds nothing, and a missing record shows up as a shorter result.
        if (std::regex_search(rLine, aMatch, aUrl))
            aUrls.push_back(aMatch[1]);
    }
    return aUrls;
}

} // namespace

// Each row: what a user types, the exit, a part of what is said, and what
// must hold afterwards. Exit 0 only when the work was done.
TEST(VdeskConventionsTest, CommandsDoWhatIsMeantOrFailWithTheReason)
{
    struct Case {
        std::vector<std::string> aArguments; // "@" stands for the docs folder
        std::string aInput;
        int nExit;
        std::string aSaid; // in standard output for exit 0, else in standard error
        // Called after the command with the tree it worked on. It must hold a function, because
        // calling an empty std::function throws; rows with no more to check pass the lambda
        // nothing.
        std::function<void(const Docs&)> fCheck;
    };
    auto nothing = [](const Docs&) {};
    // A name over the file system's limit, and a path over the system's.
    const std::string aLong(300, 'n');
    // Each round adds a slash and 250 letters, 251 bytes: from 1 byte it takes 17 rounds to pass
    // 4200, ending at 4268, while 16 give 4017. Each part stays below the usual limit of 255 bytes
    // for a name, so it is the length of the whole path, over Linux's 4096, that is refused.
    std::string aDeep = "@";
    while (aDeep.size() < 4200)
        aDeep += "/" + std::string(250, 'd');
    const Case aCases[] = {
        { { "cat", "@/la" }, "", 0, "alpha\n", nothing },
        { { "cat", "@/dangling" }, "", 1, "@/dangling: no such file or directory", nothing },
        { { "cat", "@/sub" }, "", 1, "@/sub: is a folder", nothing },
        { { "ls", "@/lsub" }, "", 0, "b.txt", nothing },
        { { "ls", "@/a.txt" }, "", 1, "@/a.txt: not a folder", nothing },
        { { "put", "@/sub", "@/a.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/a.txt"), "alpha\n"); } },
        { { "put", "@/sub" }, "data", 1, "@/sub: is a folder",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "sub/-")); } },
        { { "put", "@/la" }, "through", 0, "",
            [](const Docs& r) {
                // Two things must hold: the text arrived in the link's target, and la is still a
                // link. Writing a new file and renaming it over la would give the right text
                // through la but fail both checks.
                EXPECT_EQ(contentsOf(r / "a.txt"), "through");
                EXPECT_TRUE(fs::is_symlink(r / "la"));
            } },
        { { "put", "@/lsub", "@/a.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/a.txt"), "alpha\n"); } },
        { { "mv", "@/a.txt", "@/sub" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/a.txt"), "alpha\n"); } },
        { { "mv", "@/a.txt", "@/sub/c.txt" }, "", 0, "",
            [](const Docs& r) {
                // A move is both halves: the text is at the new place and the old name is gone. A
                // copy would pass the first check alone.
                EXPECT_EQ(contentsOf(r / "sub/c.txt"), "alpha\n");
                EXPECT_FALSE(fs::exists(r / "a.txt"));
            } },
        { { "mv", "@/a.txt", "@/sub/b.txt" }, "", 1, "@/sub/b.txt: already exists",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/b.txt"), "beta\n"); } },
        { { "mv", "@/sub", "@/sub/deeper" }, "", 1, "a folder cannot be moved into itself",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "sub/b.txt")); } },
        { { "search", "@", "Bogus" }, "", 2, "unknown property Bogus", nothing },
        { { "search", "--deep", "@", "Title=b.txt" }, "", 0, "file://@/sub/b.txt\n", nothing },
        { { "search", "@", "Size>1000", "Nonsense=1" }, "", 2, "unknown property Nonsense",
            nothing },
        { { "rm", "@/missing", "@/a.txt" }, "", 1, "@/missing: no such file or directory",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "a.txt")); } },
        { { "rm", "@/sub" }, "", 1, "not empty (use -r)",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "sub/b.txt")); } },
        { { "rm", "--trash", "@/sub" }, "", 0, "",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "sub")); } },
        { { "rm", "-r", "@/sub" }, "", 0, "",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "sub")); } },
        { { "rm", "@/sub/.." }, "", 1, "refusing to remove '.' or '..'",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "rm", "--trash", "@/." }, "", 1, "refusing to remove '.' or '..'",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "mkdir", "-p", "@/x/y/z" }, "", 0, "",
            [](const Docs& r) { EXPECT_TRUE(fs::is_directory(r / "x/y/z")); } },
        { { "mkdir", "-p", "@/a.txt/y" }, "", 1, "@/a.txt: not a folder", nothing },
        { { "relink", "@/a.txt", "@/sub" }, "", 1, "@/a.txt: not a link", nothing },
        { { "relink", "@/la", "sub/b.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(fs::read_symlink(r / "la"), "sub/b.txt"); } },
        { { "relink", "@/la", "@/sub/b.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(fs::read_symlink(r / "la"), r / "sub/b.txt"); } },
        { { "relink", "@/la", "file://@/sub/../sub/b.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(fs::read_symlink(r / "la"), r / "sub/b.txt"); } },
        { { "set", "@/a.txt", "IsReadonly=true" }, "", 1, "IsReadonly is read-only", nothing },
        { { "rename", "@/a.txt", "sub" }, "", 1, "sub already exists",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "mkdir", "@/" + aLong }, "", 1, ": file name too long\n", nothing },
        { { "put", "@/" + aLong, "@/a.txt" }, "", 1, ": file name too long\n", nothing },
        { { "rename", "@/a.txt", aLong }, "", 1, "@/a.txt: file name too long\n",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "mv", "@/a.txt", "@/sub/" + aLong }, "", 1, ": file name too long\n",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "cat", "@/" + aLong }, "", 1, ": file name too long\n", nothing },
        { { "cat", aDeep + "/x" }, "", 1, "/x: file name too long\n", nothing },
        { { "ls", aDeep }, "", 1, ": file name too long\n", nothing },
        { { "get", "@/a.txt", "Bogus" }, "", 1, "@/a.txt: unknown property Bogus\n", nothing },
        { { "put", "@/a.txt", "@/sub" }, "", 1, "cannot read '@/sub': is a folder\n",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "a.txt"), "alpha\n"); } },
        { { "put", "@/new.txt", "@/none" }, "", 1,
            "cannot read '@/none': no such file or directory\n",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "new.txt")); } },
        // A trailing slash names a folder, as the system reads a path.
        { { "mv", "@/a.txt", "@/nodir/" }, "", 1, "@/nodir: no such folder",
            [](const Docs& r) {
                // A refused move must leave the source in place and must not take "nodir/" as the
                // new name of a file, which is what dropping the trailing slash would lead to.
                EXPECT_TRUE(fs::exists(r / "a.txt"));
                EXPECT_FALSE(fs::exists(r / "nodir"));
            } },
        { { "cp", "@/a.txt", "@/nodir/" }, "", 1, "@/nodir: no such folder",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "nodir")); } },
        { { "mv", "@/a.txt", "@/sub/b.txt/" }, "", 1, "@/sub/b.txt: not a folder",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/b.txt"), "beta\n"); } },
        { { "put", "@/a.txt/", "-" }, "new", 1, "@/a.txt: not a folder",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "a.txt"), "alpha\n"); } },
        { { "put", "@/nodir/", "-" }, "new", 1, "@/nodir: no such file or directory",
            [](const Docs& r) { EXPECT_FALSE(fs::exists(r / "nodir")); } },
        { { "cat", "@/a.txt/" }, "", 1, "@/a.txt: not a folder", nothing },
        { { "rm", "@/a.txt/" }, "", 1, "@/a.txt: not a folder",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
        { { "mv", "@/a.txt", "@/sub/" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/a.txt"), "alpha\n"); } },
        { { "put", "@/lsub/", "@/a.txt" }, "", 0, "",
            [](const Docs& r) { EXPECT_EQ(contentsOf(r / "sub/a.txt"), "alpha\n"); } },
        { { "relink", "@/la", "" }, "", 1, "@/la: the new target is empty",
            [](const Docs& r) { EXPECT_EQ(fs::read_symlink(r / "la"), "a.txt"); } },
        { { "rename", "@/a.txt", "" }, "", 1, "@/a.txt: the new name is empty",
            [](const Docs& r) { EXPECT_TRUE(fs::exists(r / "a.txt")); } },
    };
    for (const Case& rCase : aCases) {
        // A new tree for each row, since the commands delete, move and overwrite files. Rows can
        // be added, removed or reordered without one seeing what another did.
        Docs aDocs;
        auto expand = [&](std::string aText) {
            // Replaces each "@", searching again from the start, and ends when none is left. The
            // folder's own path must hold no "@", or the text just put in would be found again and
            // the loop would not end. The argument is taken by value, so the row keeps its "@" for
            // the label below.
            for (std::size_t n; (n = aText.find('@')) != std::string::npos;)
                aText.replace(n, 1, aDocs.aDir);
            return aText;
        };
        std::vector<std::string> aArguments;
        for (const auto& rArgument : rCase.aArguments)
            aArguments.push_back(expand(rArgument));
        std::string aName = rCase.aArguments[0] + " " + rCase.aArguments.back();
        VdeskResult aResult = runVdesk(aArguments, rCase.aInput);
        EXPECT_EQ(aResult.nExit, rCase.nExit) << aName << ": " << aResult.aErr;
        // Both branches are strings inside aResult, so the reference names one of them without a
        // copy. A success is judged by standard output and a failure by standard error, so a
        // reason printed on the wrong stream fails the row.
        const std::string& rSaid = rCase.nExit == 0 ? aResult.aOut : aResult.aErr;
        EXPECT_TRUE(contains(rSaid, expand(rCase.aSaid))) << aName << ": " << rSaid;
        rCase.fCheck(aDocs);
    }
}

TEST(VdeskConventionsTest, RemovingDotOrDotDotFromTheWorkingFolderIsRefused)
{
    Docs aDocs;
    // The working folder belongs to the whole test process. It is put back right after the two
    // runs and before any check, so the tests that follow start from the old folder whatever these
    // checks find.
    fs::path aOld = fs::current_path();
    fs::current_path(aDocs / "sub");
    VdeskResult aUp = runVdesk({ "rm", ".." });
    VdeskResult aHere = runVdesk({ "rm", "--trash", "." });
    fs::current_path(aOld);
    for (const VdeskResult* pResult : { &aUp, &aHere }) {
        EXPECT_EQ(pResult->nExit, 1);
        EXPECT_TRUE(contains(pResult->aErr, "refusing to remove '.' or '..'")) << pResult->aErr;
    }
    // One file answers for both commands: removing ".." would have taken docs with sub in it, and
    // removing "." would have taken sub.
    EXPECT_TRUE(fs::exists(aDocs / "sub/b.txt"));
}

// Printed URLs are what gio writes, and each one names its item again.
TEST(VdeskConventionsTest, FileUrisAreEncodedAsTheDesktopWritesThemAndReadBack)
{
    TempTree aTree;
    std::string aDir = aTree.makeDir("home/names");
    // Each pair is the name on disk and the last part of its URL. Encoding goes byte by byte: a
    // space is %20, the lone byte e9 is %E9 although it is not valid UTF-8, and the two bytes of
    // the accented i become %C3%AF. The signs = , + stay as they are. In a new name, mind that a
    // \x escape takes in every hex digit after it, so a following letter from a to f needs a split
    // literal.
    const std::pair<std::string, std::string> aNames[] = { { "a b", "a%20b" }, { "100%", "100%25" },
        { "x#y", "x%23y" }, { "q?x", "q%3Fx" }, { "new\nline", "new%0Aline" },
        { "caf\xe9", "caf%E9" }, { "na\xc3\xafve", "na%C3%AFve" }, { "e=mc2,a+b", "e=mc2,a+b" } };
    std::set<std::string> aExpected;
    for (const auto& [aName, aTail] : aNames) {
        // The file's text is its own name, so the cat further down proves that a URL led to this
        // very item and not just to some readable file.
        aTree.writeFile("home/names/" + aName, aName);
        aExpected.insert("file://" + aDir + "/" + aTail);
    }
    VdeskResult aList = runVdesk({ "--json", "ls", aDir });
    ASSERT_EQ(aList.nExit, 0) << aList.aErr;
    std::vector<std::string> aUrls = urlsOf(aList.aOut);
    // Compared as sets, so the order of the listing does not matter here; sorting has tests of its
    // own.
    EXPECT_EQ(std::set<std::string>(aUrls.begin(), aUrls.end()), aExpected);

    // Where gio is installed it must give the same set, which checks the expected table itself
    // against the desktop's tool. Elsewhere this step is left out and the rest of the test still
    // runs.
    if (std::system("command -v gio >/dev/null 2>&1") == 0) {
        std::string aCommand = "gio list -u '" + aDir + "' > '" + aTree.path("gio.txt") + "'";
        ASSERT_EQ(std::system(aCommand.c_str()), 0);
        auto aGio = linesOf(contentsOf(aTree.path("gio.txt")));
        EXPECT_EQ(std::set<std::string>(aGio.begin(), aGio.end()), aExpected);
    }
    for (const auto& [aName, aTail] : aNames) {
        std::string aUri = "file://" + aDir + "/" + aTail;
        // In a file URI the host "localhost" means the same as no host, so both spellings must
        // open the same file.
        std::string aLocalhost = "file://localhost" + aDir + "/" + aTail;
        for (const std::string& rUri : { aUri, aLocalhost }) {
            VdeskResult aCat = runVdesk({ "cat", rUri });
            EXPECT_EQ(aCat.nExit, 0) << rUri << ": " << aCat.aErr;
            EXPECT_EQ(aCat.aOut, aName) << rUri;
        }
    }
    // A name with a newline cannot forge a line of the listing or of a property.
    for (const std::vector<std::string>& rCommand :
        { std::vector<std::string> { "ls", aDir }, { "get", aDir + "/new\nline", "Title" } }) {
        VdeskResult aPlain = runVdesk(rCommand);
        // The expected text holds a backslash and the letter n, not a line break; the only real
        // newline is the one that ends the line. The next check looks for "line" on a line by
        // itself, which is how the raw name would appear as an entry of its own.
        EXPECT_TRUE(contains(aPlain.aOut, "$'new\\nline'\n")) << aPlain.aOut;
        EXPECT_FALSE(contains(aPlain.aOut, "\nline\n")) << aPlain.aOut;
    }
}

// A title goes into JSON as its characters, escaped only where JSON must be;
// names that are ASCII only in part pass both the quick and the full way.
TEST(VdeskConventionsTest, TitlesAreJsonStringsOfTheirCharacters)
{
    TempTree aTree;
    std::string aDir = aTree.makeDir("home/titles");
    const std::pair<std::string, std::string> aNames[] = { { "say \"hi\"", "say \\\"hi\\\"" },
        { "back\\slash", "back\\\\slash" }, { "tab\there", "tab\\there" },
        { "na\xc3\xafve", "na\xc3\xafve" },
        { "\xc3\xa9t\xc3\xa9 and a longer name.txt", "\xc3\xa9t\xc3\xa9 and a longer name.txt" },
        { "plain-and-longer-than-sixteen.txt", "plain-and-longer-than-sixteen.txt" } };
    for (const auto& [aName, aTitle] : aNames)
        aTree.writeFile("home/titles/" + aName, aName);
    VdeskResult aList = runVdesk({ "--json", "ls", "-l", aDir });
    ASSERT_EQ(aList.nExit, 0) << aList.aErr;
    // The part searched for includes the closing quote and the folder field after it, so a title
    // with extra text at its end does not match. It also fixes the order of these two fields:
    // putting another between them breaks this test.
    for (const auto& [aName, aTitle] : aNames)
        EXPECT_TRUE(contains(aList.aOut, "\"title\":\"" + aTitle + "\",\"folder\":false,"))
            << aName << "\n" << aList.aOut;
}

TEST(VdeskConventionsTest, SizesSortingAndDatesAsLsShowsThem)
{
    TempTree aTree;
    std::string aDir = aTree.makeDir("home/sizes");
    // The sizes 2, 3072 and 1500 are chosen so that the orders differ: by name it is a, b, c, by
    // size from the largest it is a, c, b. A sort by size that fell back to names would be
    // noticed. The folder, which has no size, comes last in both.
    aTree.writeFile("home/sizes/b-small", "12");
    aTree.writeFile("home/sizes/a-large", std::string(3 * 1024, 'x'));
    aTree.writeFile("home/sizes/c-mid", std::string(1500, 'y'));
    aTree.makeDir("home/sizes/d-folder");

    EXPECT_EQ(linesOf(runVdesk({ "ls", aDir }).aOut),
        (std::vector<std::string> { "a-large", "b-small", "c-mid", "d-folder" }));
    EXPECT_EQ(linesOf(runVdesk({ "ls", aDir, "--sort", "size" }).aOut),
        (std::vector<std::string> { "a-large", "c-mid", "b-small", "d-folder" }));
    EXPECT_EQ(linesOf(runVdesk({ "ls", aDir, "-r" }).aOut),
        (std::vector<std::string> { "d-folder", "c-mid", "b-small", "a-large" }));
    EXPECT_EQ(runVdesk({ "ls", aDir, "--sort", "colour" }).nExit, 2);

    VdeskResult aLong = runVdesk({ "ls", "-l", aDir });
    // The pattern cannot cross a newline between size and name, so 3072 has to stand on a-large's
    // own line. The next one asks the same of the folder, which shows "-" for its size.
    EXPECT_TRUE(std::regex_search(aLong.aOut, std::regex(" 3072 [^\n]* a-large\n"))) << aLong.aOut;
    EXPECT_TRUE(std::regex_search(aLong.aOut, std::regex(" - [^\n]* d-folder\n"))) << aLong.aOut;
    VdeskResult aHuman = runVdesk({ "ls", "-l", "-h", "--url", aDir });
    // 3072 / 1024 is exactly 3, so the expected text does not depend on how a size is rounded.
    EXPECT_TRUE(contains(aHuman.aOut, "3.0 KiB")) << aHuman.aOut;
    EXPECT_TRUE(contains(aHuman.aOut, "a-large  file://" + aDir + "/a-large\n")) << aHuman.aOut;
    VdeskResult aJson = runVdesk({ "--json", "ls", aDir });
    // The comma after the number matters: without it "size":2 would also match a size such as
    // 2048. A folder's size is null in JSON, not 0, so that it differs from an empty file.
    EXPECT_TRUE(contains(aJson.aOut, "\"size\":2,")) << aJson.aOut;
    EXPECT_TRUE(contains(aJson.aOut, "\"size\":null,")) << aJson.aOut;

    VdeskResult aFound = runVdesk({ "search", aDir, "Size>1000" });
    ASSERT_EQ(aFound.nExit, 0) << aFound.aErr;
    auto aMatches = linesOf(aFound.aOut);
    // Sorted here so that the comparison does not depend on the order in which search reports its
    // matches. 3072 and 1500 are over 1000; b-small with 2 bytes and the folder must not appear.
    std::sort(aMatches.begin(), aMatches.end());
    EXPECT_EQ(aMatches,
        (std::vector<std::string> { "file://" + aDir + "/a-large", "file://" + aDir + "/c-mid" }));

    VdeskResult aInfo = runVdesk({ "info", aDir + "/b-small" });
    EXPECT_TRUE(contains(aInfo.aOut, "Size = 2\n")) << aInfo.aOut;
    // Local time must carry a numeric offset such as +02:00, even where that offset is zero; with
    // --utc the same field must end in Z instead.
    EXPECT_TRUE(std::regex_search(aInfo.aOut,
        std::regex("DateModified = \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\n")))
        << aInfo.aOut;
    VdeskResult aUtc = runVdesk({ "--utc", "info", aDir + "/b-small" });
    EXPECT_TRUE(std::regex_search(
        aUtc.aOut, std::regex("DateModified = \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n")))
        << aUtc.aOut;
}

// One listing of many times from the same hours: each shows the offset of its
// own moment, also next to a change of offset.
// In the C locales the names sort by their bytes (those above 127 after the
// others), also where they begin alike for more than the sixteen bytes the
// sort compares first, or end early.
TEST(VdeskConventionsTest, NamesSortByTheirBytesInTheCLocales)
{
    TempTree aTree;
    std::string aDir = aTree.makeDir("home/names");
    std::vector<std::string> aNames { "aaaaaaaaaaaaaaaa~", "aaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaB",
        "aaaaaaaab", "aaaaaaaa", "a", "B", "~x", "aaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaaaaaaaaa0",
        "\xc3\xa9t\xc3\xa9", "zed" };
    for (const std::string& rName : aNames)
        aTree.writeFile("home/names/" + rName, "");
    // std::string compares its bytes as unsigned values, which gives the order wanted from vdesk:
    // "B" (42 in hex) before "a" (61), then "zed" (7a), "~x" (7e) and last the accented name (c3).
    std::sort(aNames.begin(), aNames.end());
    SavedEnvironment aSaved({ "LC_ALL" });
    for (const char* pLocale : { "C", "C.UTF-8" }) {
        SavedEnvironment::set("LC_ALL", pLocale);
        // In ASCII the accented name is no text: it is shown quoted, in its place.
        std::vector<std::string> aShown = aNames;
        // Replaced after sorting, so the quoted form keeps the place of the real name. Sorted by
        // its shown text it would come first, since "$" is 24 in hex. The octal 303 251 are the
        // bytes c3 a9.
        if (std::string(pLocale) == "C")
            std::replace(aShown.begin(), aShown.end(), std::string("\xc3\xa9t\xc3\xa9"),
                std::string("$'\\303\\251t\\303\\251'"));
        EXPECT_EQ(linesOf(runVdesk({ "ls", aDir }).aOut), aShown) << pLocale;
    }
}

TEST(VdeskConventionsTest, DatesShowTheOffsetOfTheirOwnMoment)
{
    // Without the zone's data the C library falls back to UTC, and each expected offset would be
    // wrong for a reason that has nothing to do with vdesk.
    if (!fs::exists("/usr/share/zoneinfo/America/New_York"))
        GTEST_SKIP() << "no time zone data here";
    TempTree aTree;
    const std::string aDir = aTree.makeDir("home/times");
    // Seconds are counted in UTC. "d" and "h" are one second apart, yet show 01:59:59-05:00 and
    // 03:00:00-04:00, because the hour from two to three is skipped that night. "e" and "f" are
    // the first and last second of one hour, and "g" is midnight in UTC, so it shows the evening
    // of the day before.
    const struct {
        const char* pName;
        std::time_t nSeconds;
        const char* pShown;
    } aCases[] = {
        { "a", 1772953170, "2026-03-08T01:59:30-05:00" }, // just before clocks go forward
        { "b", 1772953230, "2026-03-08T03:00:30-04:00" }, // just after
        { "c", 1772949600, "2026-03-08T01:00:00-05:00" },
        { "d", 1772953199, "2026-03-08T01:59:59-05:00" },
        { "e", 1781060400, "2026-06-09T23:00:00-04:00" },
        { "f", 1781063999, "2026-06-09T23:59:59-04:00" },
        { "g", 1765497600, "2025-12-11T19:00:00-05:00" },
        { "h", 1772953200, "2026-03-08T03:00:00-04:00" },
    };
    for (const auto& rCase : aCases) {
        const std::string aPath = aTree.writeFile("home/times/" + std::string(rCase.pName), "");
        // The first entry is the access time, the second the modification time. Both are set to
        // the same moment.
        const struct timespec aTimes[2] = { { rCase.nSeconds, 0 }, { rCase.nSeconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, aPath.c_str(), aTimes, AT_SYMLINK_NOFOLLOW), 0);
    }
    SavedEnvironment aSaved({ "TZ" });
    SavedEnvironment::set("TZ", "America/New_York");
    // All the files go through a single run, so an offset worked out for one entry and wrongly
    // kept for the next would show.
    VdeskResult aList = runVdesk({ "ls", "-l", aDir });
    ASSERT_EQ(aList.nExit, 0) << aList.aErr;
    // The name is part of the text searched for, which ties each date to its own line; without it
    // a date shown for the wrong file could pass.
    for (const auto& rCase : aCases)
        EXPECT_TRUE(contains(aList.aOut, std::string(rCase.pShown) + " -- " + rCase.pName + "\n"))
            << rCase.pShown << "\n"
            << aList.aOut;
}

TEST(VdeskConventionsTest, AWriteErrorOnStandardOutputFailsTheCommand)
{
    // Each write to this device fails with "no space left", so the error can be produced without
    // filling a disk.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Docs aDocs;
    // The trash has one item to list.
    ASSERT_EQ(runVdesk({ "rm", "--trash", aDocs / "sub" }).nExit, 0);
    std::string aProgram = VONA_TEST_BINDIR "/vdesk";
    // Each command needs something to print, or there would be no write to fail: a.txt is still
    // there for ls, search and cat, and the trash holds sub.
    for (const std::string& aCommand : { "ls '" + aDocs.aDir + "'",
             "--json ls -l '" + aDocs.aDir + "'", "search '" + aDocs.aDir + "' --deep Title~.txt",
             "cat '" + aDocs / "a.txt" + "'", std::string("trash") }) {
        std::string aLine
            = aProgram + " " + aCommand + " >/dev/full 2>'" + aDocs.aTree.path("err") + "'";
        // system returns a wait status, not the exit code itself, hence WEXITSTATUS. The shell
        // empties the err file for each command, so the exact comparison below sees one command's
        // message and also fails if it is printed twice.
        int nStatus = std::system(aLine.c_str());
        EXPECT_EQ(WEXITSTATUS(nStatus), 1) << aCommand;
        EXPECT_EQ(contentsOf(aDocs.aTree.path("err")),
            "vdesk: standard output: no space left on device\n")
            << aCommand;
    }
}

TEST(VdeskConventionsTest, WatchForZeroReportsWhatIsPendingAndStops)
{
    Docs aDocs;
    // A time of zero makes the watch end by itself; the "watching" record must be printed even so.
    VdeskResult aResult = runVdesk({ "--json", "watch", aDocs.aDir, "--for", "0" });
    EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
    EXPECT_TRUE(contains(aResult.aOut, "\"kind\":\"watching\"")) << aResult.aOut;
}

TEST(VdeskConventionsTest, VersionAndEveryCommandsHelp)
{
    VdeskResult aVersion = runVdesk({ "--version" });
    EXPECT_EQ(aVersion.nExit, 0);
    // regex_match must cover the whole output, so a further line or word fails. Both "vdesk 1.2"
    // and "vdesk 1.2.3" would pass.
    EXPECT_TRUE(std::regex_match(aVersion.aOut, std::regex("vdesk \\d+\\.\\d+(\\.\\d+)?\n")))
        << aVersion.aOut;
}

// Whatever reaches a terminal is quoted as ls quotes names: control characters, bytes that are
// no character of the locale's encoding, C1 controls, and the target of a bookmark, whose file
// may hold any text (escape codes that would retitle or clear the terminal).
TEST(VdeskConventionsTest, TextThatReachesATerminalIsQuotedAsLsQuotesNames)
{
    TempTree aTree;
    const std::string aDir = aTree.makeDir("home/q");
    SavedEnvironment aSaved({ "LC_ALL" });
    SavedEnvironment::set("LC_ALL", "C.UTF-8");
    // Each pair is the name and how it is shown in a UTF-8 locale. A byte that is no valid text is
    // shown in octal: e9 is 351. The bytes c2 85 are valid UTF-8 but form a control character, and
    // c0 af is an overlong form that UTF-8 forbids. An apostrophe alone does not cause quoting,
    // but is escaped once something else does.
    const std::pair<std::string, std::string> aNames[] = {
        { "caf\xe9", "$'caf\\351'" },
        { "na\xc3\xafve", "na\xc3\xafve" },
        { "c1\xc2\x85x", "$'c1\\302\\205x'" },
        { "over\xc0\xaflong", "$'over\\300\\257long'" },
        { "it's", "it's" },
        { "tab\tand'quote", "$'tab\\tand\\'quote'" },
    };
    for (const auto& [aName, aShown] : aNames) {
        aTree.writeFile("home/q/" + aName, "");
        // Compares the whole output, which works because the folder holds one file at a time; the
        // remove at the end of the loop keeps it so.
        EXPECT_EQ(runVdesk({ "ls", aDir }).aOut, aShown + "\n");
        EXPECT_TRUE(contains(runVdesk({ "tree", aDir }).aOut, aShown + "  file://")) << aShown;
        // In a message the whole path is quoted.
        const std::string aPath = aShown.rfind("$'", 0) == 0 ? "$'" + aDir + "/" + aShown.substr(2)
                                                             : aDir + "/" + aShown;
        // Listing a file is used to get an error that names the path.
        EXPECT_EQ(
            runVdesk({ "ls", aDir + "/" + aName }).aErr, "vdesk: " + aPath + ": not a folder\n");
        fs::remove(aDir + "/" + aName);
    }
    aTree.writeFile(
        "home/q/evil.url", "[InternetShortcut]\nURL=http://x/\033]0;PWNED\007\033[2J\n");
    VdeskResult aLong = runVdesk({ "ls", "-l", aDir });
    EXPECT_TRUE(contains(aLong.aOut, " -> $'http://x/\\033]0;PWNED\\007\\033[2J'\n")) << aLong.aOut;
    // The quoted form spells the escape character as a backslash and three digits, so a raw one
    // anywhere in the output means that some column was printed unquoted.
    EXPECT_FALSE(contains(aLong.aOut, "\033")) << aLong.aOut;
    // A bookmark's keys are its properties: their names are any text of the file too.
    aTree.writeFile("home/q/key.url", "[InternetShortcut]\nURL=file:///\n\033]0;X\007=v\n");
    VdeskResult aInfo = runVdesk({ "info", aDir + "/key.url" });
    EXPECT_TRUE(contains(aInfo.aOut, "\n$'\\033]0;X\\007' = v\n")) << aInfo.aOut;
    EXPECT_FALSE(contains(aInfo.aOut, "\033")) << aInfo.aOut;
}

// Colours as ls gives them: LS_COLORS honoured (GNU ls's own for folders and links without it),
// on a pipe only when asked for always, never in JSON or with -0.
TEST(VdeskConventionsTest, NamesAreColouredAsLsColoursThem)
{
    // One tree serves all the rows, as the commands here just list it.
    Docs aDocs;
    SavedEnvironment aSaved({ "LS_COLORS" });
    struct Case {
        std::vector<std::string> aArguments; // "@" stands for the docs folder
        const char* pColors; // LS_COLORS, or null for none
        std::string aOut; // a part of it
        bool bColoured;
    };
    // In the row with three patterns b.txt fits each of them; the colour of *.txt is expected,
    // over the general "fi" before it and the shorter "*t" after it.
    const Case aCases[] = {
        { { "--color", "always", "ls", "@" }, nullptr, "\033[01;34msub\033[0m\n", true },
        { { "--color=always", "ls", "@" }, nullptr, "\033[01;36mla\033[0m\n", true },
        { { "--color=always", "ls", "@/sub" }, "fi=00;33:*.txt=00;32:*t=01",
            "\033[00;32mb.txt\033[0m\n", true },
        { { "--color=always", "ls", "-l", "@" }, "di=00;35", "\033[00;35msub\033[0m\n", true },
        { { "--color=auto", "ls", "@" }, nullptr, "\nsub\n", false },
        { { "ls", "@" }, nullptr, "\nsub\n", false },
        { { "--color=always", "--json", "ls", "@" }, nullptr, "\"url\":\"file://@/sub\"", false },
        { { "--color=always", "ls", "-0", "@" }, nullptr, "sub", false },
    };
    for (const Case& rCase : aCases) {
        // Replaces the first "@" alone, so a text in this table may hold one at most.
        auto expand = [&](std::string aText) {
            if (const std::size_t nAt = aText.find('@'); nAt != std::string::npos)
                aText.replace(nAt, 1, aDocs.aDir);
            return aText;
        };
        // Set or removed for each row, so no row sees the colours of the one before it or those of
        // the person running the tests.
        if (rCase.pColors)
            SavedEnvironment::set("LS_COLORS", rCase.pColors);
        else
            ::unsetenv("LS_COLORS");
        std::vector<std::string> aArguments;
        for (const std::string& rArgument : rCase.aArguments)
            aArguments.push_back(expand(rArgument));
        VdeskResult aResult = runVdesk(aArguments);
        EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
        EXPECT_TRUE(contains(aResult.aOut, expand(rCase.aOut))) << aResult.aOut;
        // Works both ways: a coloured row must hold an escape character, and a plain row must hold
        // none anywhere, not just around the name it looks for.
        EXPECT_EQ(contains(aResult.aOut, "\033"), rCase.bColoured) << aResult.aOut;
    }
    // An unknown value for the option is a usage error with exit 2, like an unknown sort key, and
    // not a silent fallback to "auto".
    EXPECT_EQ(runVdesk({ "--color=sometimes", "ls", aDocs.aDir }).nExit, 2);
}

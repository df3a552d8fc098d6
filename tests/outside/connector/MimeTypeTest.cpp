// MIME types by file name and kind of file, as GLib's content-type guess gives them.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Checks the MIME type and title that a desktop connector reports for real files, missing files
// and names matched against a small pattern database. Each test fills a temporary tree, makes a
// connector and asks it by path, either through infoFor or by handing getFileInfoWithStatus a stat
// record the test took itself. Expected values come from the gio program, from tables, or from the
// plain query that the status query has to agree with. The pattern test must write its database
// files and set XDG_DATA_DIRS before it makes its connector.
std::string mimeOf(
    const Reference<hierarchy::XUnxDesktopConnector>& xConnector, const std::string& rPath)
{
    return toUtf8(infoFor(xConnector, rPath).mimetype);
}

// The shell's own lookup answers through its exit status; any result but 0, even a failure to
// start a shell, counts as no gio.
bool haveGio() { return std::system("command -v gio >/dev/null 2>&1") == 0; }

// gio's guess from the name alone ("fast" content type: no sniffing of the contents), by path.
std::map<std::string, std::string> gioTypes(const std::vector<std::string>& rPaths)
{
    // One gio process answers for all paths. The variable keeps GIO on its local file
    // implementation, so no virtual file system service takes part.
    std::string aCommand = "GIO_USE_VFS=local gio info -a standard::fast-content-type";
    // Single quotes keep spaces and shell signs in a path literal, so a path must not hold a
    // single quote itself.
    for (const std::string& rPath : rPaths)
        aCommand += " '" + rPath + "'";
    // pclose runs on leaving the function, and not at all for a null pipe. The exit status of gio
    // is dropped; a failure shows as paths missing from the map.
    std::unique_ptr<FILE, int (*)(FILE*)> pPipe(::popen(aCommand.c_str(), "r"), ::pclose);
    std::map<std::string, std::string> aTypes;
    std::string aOutput;
    std::array<char, 4096> aBuffer {};
    // fgets hands over at most 4095 characters at a time, so a long line can arrive in pieces.
    // Joining everything first lets the loop below cut at real line ends.
    while (pPipe && std::fgets(aBuffer.data(), aBuffer.size(), pPipe.get()))
        aOutput += aBuffer.data();
    std::string aPath;
    std::size_t nStart = 0;
    while (nStart < aOutput.size()) {
        std::size_t nEnd = aOutput.find('\n', nStart);
        std::string aLine = aOutput.substr(nStart, nEnd - nStart);
        // A last line without a newline gives npos. Adding 1 to that would wrap to 0 and start
        // over for ever, so the position goes to the end instead.
        nStart = nEnd == std::string::npos ? aOutput.size() : nEnd + 1;
        const std::string aPathTag = "local path: ";
        const std::string aTypeTag = "standard::fast-content-type: ";
        // A path line is known by its start and is remembered for the type line that follows it.
        // "local path: /t/a.c" and then an indented "standard::fast-content-type: text/x-csrc"
        // store text/x-csrc under /t/a.c.
        if (aLine.rfind(aPathTag, 0) == 0)
            aPath = aLine.substr(aPathTag.size());
        else if (std::size_t nAt = aLine.find(aTypeTag); nAt != std::string::npos)
            aTypes[aPath] = aLine.substr(nAt + aTypeTag.size());
    }
    return aTypes;
}

} // namespace

// The expected types are not written down, since they depend on the MIME database installed on the
// machine.
TEST(MimeType, AgreesWithGioForCommonNames)
{
    if (!haveGio())
        GTEST_SKIP() << "gio is not installed; cannot compare with GLib's content types";
    TempTree aTree;
    // Literal names, case-sensitive patterns, the longest suffix, general patterns and names
    // that no pattern knows.
    const std::vector<std::string> aNames { "report.txt", "photo.JPG", "image.png", "scan.jpeg",
        "paper.pdf", "page.html", "index.htm", "main.c", "main.C", "program.cpp", "script.py",
        "archive.tar.gz", "archive.tgz", "bundle.zip", "song.mp3", "movie.mp4", "sheet.ods",
        "letter.odt", "slides.pptx", "letter.docx", "data.json", "config.xml", "style.css",
        "app.js", "Makefile", "README", "readme", "core", "Core", "libfoo.so.1", "notes.txt~",
        "noextension", "launcher.desktop", "drawing.svg", "FILE.GS", "Photo.Tar.Bz2" };
    std::vector<std::string> aPaths;
    for (const std::string& rName : aNames)
        aPaths.push_back(aTree.writeFile("files/" + rName, "x")); // not empty: no zero-size type
    const std::map<std::string, std::string> aExpected = gioTypes(aPaths);
    // Must stop the test here: at() below throws for a path that has no entry.
    ASSERT_EQ(aExpected.size(), aPaths.size()) << "gio did not answer for every file";

    auto xConnector = makeConnector();
    for (const std::string& rPath : aPaths)
        EXPECT_EQ(mimeOf(xConnector, rPath), aExpected.at(rPath)) << rPath;
}

// Nearly all names end in .txt, so an answer from the name alone would be text/plain. Kind and
// size have to be looked at first, then the name, and application/octet-stream is what remains.
TEST(MimeType, KindOfFileComesBeforeTheName)
{
    TempTree aTree;
    const std::string aText = aTree.writeFile("d/real.txt", "text");
    aTree.makeDir("d/folder.txt");
    // The target is an existing text file, so a connector that followed the link would answer
    // text/plain.
    ASSERT_EQ(::symlink(aText.c_str(), aTree.path("d/link.txt").c_str()), 0);
    aTree.writeFile("d/empty.txt", "");
    aTree.writeFile("d/unknown-name", "data");
    // Nothing ever writes to this pipe, so an ordinary open for reading would block; the type has
    // to come from the status.
    ASSERT_EQ(::mkfifo(aTree.path("d/pipe.txt").c_str(), 0600), 0);

    const struct {
        const char* pName;
        const char* pType;
    } aCases[] = {
        { "real.txt", "text/plain" }, { "folder.txt", "inode/directory" },
        { "link.txt", "inode/symlink" }, { "empty.txt", "application/x-zerosize" },
        { "unknown-name", "application/octet-stream" }, { "pipe.txt", "inode/fifo" },
        { "missing.pdf", "application/pdf" }, // no file: the name alone
    };
    auto xConnector = makeConnector();
    for (const auto& rCase : aCases) {
        hierarchy::DesktopEntry aEntry = infoFor(xConnector, aTree.path("d/") + rCase.pName);
        EXPECT_EQ(toUtf8(aEntry.mimetype), rCase.pType) << rCase.pName;
        // The title is the last part of the path with its extension, for the missing file too.
        EXPECT_EQ(toUtf8(aEntry.title), rCase.pName);
    }
    EXPECT_EQ(mimeOf(xConnector, "/"), "inode/directory");
    EXPECT_EQ(toUtf8(infoFor(xConnector, "/").title), "/");
}

TEST(MimeType, StatusHandedInGivesTheSameTexts)
{
    TempTree aTree;
    aTree.writeFile("d/real.txt", "text");
    aTree.writeFile("d/empty.txt", "");
    aTree.makeDir("d/folder.pdf");
    auto xConnector = makeConnector();
    for (const char* pName : { "real.txt", "empty.txt", "folder.pdf" }) {
        const std::string aPath = aTree.path("d/") + pName;
        struct stat aStat;
        ASSERT_EQ(::lstat(aPath.c_str(), &aStat), 0);
        hierarchy::DesktopEntry aEntry;
        aEntry.filename = text(aPath);
        xConnector->getFileInfoWithStatus(aEntry, -1, aStat);
        // Compares whole entries, so the two ways of asking must agree on more than the type.
        EXPECT_EQ(aEntry, infoFor(xConnector, aPath)) << pName;
    }
    // The status handed in is the one used: the connector takes none of its own.
    struct stat aFolder;
    ASSERT_EQ(::lstat(aTree.path("d/folder.pdf").c_str(), &aFolder), 0);
    hierarchy::DesktopEntry aEntry;
    // The path names a text file while the record is a folder's. A connector that looked for
    // itself would answer text/plain.
    aEntry.filename = text(aTree.path("d/real.txt"));
    xConnector->getFileInfoWithStatus(aEntry, -1, aFolder);
    EXPECT_EQ(toUtf8(aEntry.mimetype), "inode/directory");
}

TEST(MimeType, PatternRulesOfTheDatabase)
{
    TempTree aTree;
    // Several patterns compete for one name. "x.g1" fits *.g[0-9] at 55 and *.g1 at 50, so the
    // general one wins; "x.h1" fits *.h[0-9] at 45 and *.h1 at 50, so the suffix wins. "a.t.gz"
    // fits two suffixes of weight 50, and length decides.
    aTree.writeFile("system/mime/globs2",
        "# weight:type:pattern[:flags]\n"
        "80:text/x-heavy:*.w\n"
        "40:text/x-light:*.w\n"
        "10:text/x-named:name.w\n"
        "50:text/x-gz:*.gz\n"
        "50:text/x-tgz:*.t.gz\n"
        "50:text/x-exact:*.CS:cs\n"
        "50:text/x-exact:*.CS\n"
        "50:text/x-folded:*.ci\n"
        "50:text/x-literal:Special\n"
        "55:text/x-general:*.g[0-9]\n"
        "50:text/x-suffix:*.g1\n"
        "45:text/x-general2:*.h[0-9]\n"
        "50:text/x-suffix2:*.h1\n"
        "50:text/x-hidden:*.hid\n"
        "10:text/x-prefix:notes*\n"
        "20:text/x-draft:draft-*\n"
        "30:text/x-numbered-draft:draft-[0-9]*\n"
        "40:text/x-memo:memo-?\n"
        "40:text/x-long-memo:memo-*\n"
        "55:text/x-set:[0-9][0-9].vdr\n"
        "55:text/x-bracket:*.[[]b\n"
        "55:text/x-negated:*.[!x]n\n"
        "55:text/x-escaped:*.e\\*\n");
    // The user's database is read first and hides the system's patterns for one type.
    aTree.writeFile("home/.local/share/mime/globs2",
        "50:text/x-hidden:__NOGLOBS__\n"
        "50:text/x-user:*.usr\n");
    // Points the system search at the tree, so that patterns installed on the machine do not mix
    // in. It has to stand before the connector is made.
    ScopedEnv aDirs("XDG_DATA_DIRS", aTree.path("system"));

    // Literal names are ranked before weights are compared: "name.w" wins with weight 10 although
    // *.w has 80. Names that fit no pattern, such as "1a.vdr" with its letter where a digit is
    // needed, get application/octet-stream.
    const struct {
        const char* pName;
        const char* pType;
    } aCases[] = {
        { "a.w", "text/x-heavy" }, // the heavier of two patterns
        { "name.w", "text/x-named" }, // a literal name beats any pattern
        { "NAME.W", "text/x-named" }, // ... regardless of case
        { "a.t.gz", "text/x-tgz" }, // the longest suffix
        { "a.gz", "text/x-gz" }, //
        { "x.CS", "text/x-exact" }, // case-sensitive pattern
        { "x.cs", "application/octet-stream" }, // ... and its unflagged repetition is ignored
        { "X.CI", "text/x-folded" }, // other patterns ignore case
        { "special", "text/x-literal" }, //
        { "x.g1", "text/x-general" }, // a heavier general pattern beats a suffix
        { "x.h1", "text/x-suffix2" }, // a lighter one does not
        { "x.h2", "text/x-general2" }, //
        { "x.hid", "application/octet-stream" }, // hidden by the user's database
        { "y.usr", "text/x-user" }, //
        { "nothing", "application/octet-stream" }, //
        { "Notes-2024", "text/x-prefix" }, // text before a wildcard
        { "my-notes", "application/octet-stream" }, //
        { "draft-1", "text/x-numbered-draft" }, // a heavier general pattern read later
        { "draft-x", "text/x-draft" }, //
        { "memo-a", "text/x-memo" }, // of two as heavy, the one read first
        { "memo-ab", "text/x-long-memo" }, //
        { "12.vdr", "text/x-set" }, // text after sets
        { "1a.vdr", "application/octet-stream" }, //
        { "a.[b", "text/x-bracket" }, // a bracket inside a set
        { "a.yn", "text/x-negated" }, //
        { "a.xn", "application/octet-stream" }, //
        { "a.e*", "text/x-escaped" }, // an escaped wildcard
        { "a.ex", "application/octet-stream" }, //
    };
    auto xConnector = makeConnector();
    // No folder "absent" is made, so there is no file whose kind or size could decide before the
    // name.
    for (const auto& rCase : aCases)
        EXPECT_EQ(mimeOf(xConnector, aTree.path("absent/") + rCase.pName), rCase.pType)
            << rCase.pName;
}

// Both entry points get the same Unicode name and must return the same value and the same entry,
// whatever bytes and encoding the name came from.
TEST(MimeType, StatusHandedInAgreesForEveryKindOfPath)
{
    TempTree aTree;
    aTree.writeFile("d/plain.txt", "text");
    aTree.writeFile("d/caf\xC3\xA9.txt", "text");
    // The byte FF never occurs in valid UTF-8, so this name cannot be decoded in the ordinary way.
    aTree.writeFile("d/bad\xFF.txt", "text");
    aTree.writeFile("d/ctl\xC2\x80.txt", "text"); // U+0080, the first past ASCII
    aTree.writeFile("d/plus+name.txt", "text");
    aTree.writeFile("d/app.desktop", "[Desktop Entry]\nName=Launcher\n");
    aTree.writeFile("dossi\xC3\xA9/plain.pdf", "text");
    // E9 alone is é in ISO 8859-1 but is malformed UTF-8 here, so this is a different folder from
    // the one above.
    aTree.writeFile("dossi\xE9/plain.pdf", "text");
    // 251 and 4 characters make 255, the usual limit for one name on Linux.
    const std::string aLong = std::string(251, 'n') + ".txt"; // as long as a name may be
    aTree.writeFile("d/" + aLong, "text");

    const struct {
        std::string aPath; // below the tree; "/" is the root itself
        std::string aSuffix; // written after the path, not part of the file's name
        Int32 nEncoding;
    } aCases[] = {
        { "d/plain.txt", "", VONA_TEXTENCODING_UTF8 },
        { "d/plain.txt", "//", VONA_TEXTENCODING_UTF8 },
        { "d/caf\xC3\xA9.txt", "", VONA_TEXTENCODING_UTF8 },
        { "d/bad\xFF.txt", "", VONA_TEXTENCODING_UTF8 },
        { "d/ctl\xC2\x80.txt", "", VONA_TEXTENCODING_UTF8 },
        { "d/app.desktop", "", VONA_TEXTENCODING_UTF8 },
        { "dossi\xC3\xA9/plain.pdf", "", VONA_TEXTENCODING_UTF8 },
        { "d/" + aLong, "", VONA_TEXTENCODING_UTF8 },
        { "d/plain.txt", "", VONA_TEXTENCODING_ISO_8859_1 },
        { "dossi\xE9/plain.pdf", "", VONA_TEXTENCODING_ISO_8859_1 },
        { "d/bad\xFF.txt", "", VONA_TEXTENCODING_ASCII_US },
        { "d/plus+name.txt", "", VONA_TEXTENCODING_UTF7 },
        { "/", "", VONA_TEXTENCODING_UTF8 },
    };
    for (const auto& rCase : aCases) {
        // The root must not go through the tree's path(), which would place it below the temporary
        // folder.
        const std::string aPath = rCase.aPath == "/" ? rCase.aPath : aTree.path(rCase.aPath);
        struct stat aStat;
        ASSERT_EQ(::lstat(aPath.c_str(), &aStat), 0) << aPath;
        auto xConnector = makeConnector("C", rCase.nEncoding);
        hierarchy::DesktopEntry aExpected;
        // The connector has to turn this text back into the same bytes to find the file: with ISO
        // 8859-1, E9 becomes U+00E9 and then E9 again.
        aExpected.filename = convertTextToUnicode(
            aPath + rCase.aSuffix, rCase.nEncoding, VONA_TEXTTOUNICODE_FLAGS);
        // Copied before the first query fills aExpected, so both queries start with nothing but
        // the file name.
        hierarchy::DesktopEntry aEntry = aExpected;
        const Int32 nExpected = xConnector->getFileInfo(aExpected, -1);
        // Two calls that both return 0 would agree as well and prove nothing.
        EXPECT_NE(nExpected, 0) << aPath;
        EXPECT_EQ(xConnector->getFileInfoWithStatus(aEntry, -1, aStat), nExpected) << aPath;
        EXPECT_EQ(aEntry, aExpected) << aPath << " in encoding " << rCase.nEncoding;
    }
    // A zero character makes no path: nothing is filled in.
    struct stat aStat;
    ASSERT_EQ(::lstat(aTree.path("d/plain.txt").c_str(), &aStat), 0);
    hierarchy::DesktopEntry aEntry;
    // Cut at the zero, this path would name the folder d, which exists. The call must refuse it
    // even though the record handed in is a good one.
    aEntry.filename = text(aTree.path("d")) + u'\0' + u"/plain.txt";
    EXPECT_EQ(makeConnector()->getFileInfoWithStatus(aEntry, -1, aStat), 0);
    EXPECT_TRUE(aEntry.title.empty() && aEntry.mimetype.empty());
}

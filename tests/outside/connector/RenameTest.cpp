// Applying a new title renames the item within its folder, never over another item.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Holds the returned flags together with the entry as setFileInfo() left it, since a rename also
// updates the entry's file name.
struct Outcome {
    Int32 nResult;
    hierarchy::DesktopEntry aEntry;
};

// Flag 1 asks for the title to be applied. rPath is raw bytes and is decoded with the encoding the
// connector also gets; the two must match for the connector to find the file again.
Outcome setTitle(const std::string& rPath, const String& rTitle, Int32 nEncoding)
{
    hierarchy::DesktopEntry aEntry;
    aEntry.filename = convertTextToUnicode(rPath, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
    aEntry.title = rTitle;
    Int32 nResult = makeConnector("C", nEncoding)->setFileInfo(aEntry, 1);
    return Outcome { nResult, aEntry };
}

// access() follows links, so a dangling link counts as absent here.
bool exists(const std::string& rPath) { return ::access(rPath.c_str(), F_OK) == 0; }

} // namespace

TEST(Rename, NewTitleMovesTheFileWithinItsFolder)
{
    TempTree aTree;
    const std::string aOld = aTree.writeFile("d/old.txt", "kept");
    Outcome aOutcome = setTitle(aOld, u"new name.txt", VONA_TEXTENCODING_UTF8);
    // An exact comparison: both flags are set and no other.
    EXPECT_EQ(
        aOutcome.nResult, hierarchy::FileInfoResult::APPLIED | hierarchy::FileInfoResult::RENAMED);
    // The entry now names the file at its new place, so a caller can go on using it.
    EXPECT_EQ(toUtf8(aOutcome.aEntry.filename), aTree.path("d/new name.txt"));
    EXPECT_EQ(toUtf8(aOutcome.aEntry.title), "new name.txt");
    EXPECT_FALSE(exists(aOld));
    EXPECT_EQ(aTree.readFile("d/new name.txt"), "kept");

    // A folder moves the same way, with what it holds.
    aTree.writeFile("d/folder/inner", "in");
    aOutcome = setTitle(aTree.path("d/folder"), u"renamed", VONA_TEXTENCODING_UTF8);
    EXPECT_EQ(
        aOutcome.nResult, hierarchy::FileInfoResult::APPLIED | hierarchy::FileInfoResult::RENAMED);
    EXPECT_EQ(aTree.readFile("d/renamed/inner"), "in");
}

TEST(Rename, RefusedTitlesLeaveEverythingAsItWas)
{
    TempTree aTree;
    const std::string aFile = aTree.writeFile("d/file.txt", "mine");
    aTree.writeFile("d/taken.txt", "theirs");
    aTree.makeDir("d/taken-dir");
    // The name is occupied although its target is missing. A check that followed the link would
    // take it for free.
    ASSERT_EQ(::symlink("/nonexistent", aTree.path("d/dangling").c_str()), 0);
    // The last title has its length, 8, given explicitly, because a string built from the bare
    // literal would end at the zero character.
    const String aRefused[] = { u"", u".", u"..", u"a/b", u"/", u"taken.txt", u"taken-dir",
        u"dangling", String(u"nul\0byte", 8) };
    for (const String& rTitle : aRefused) {
        Outcome aOutcome = setTitle(aFile, rTitle, VONA_TEXTENCODING_UTF8);
        // The flags are tested bit by bit, so other bits of the result are left open for a refused
        // title.
        EXPECT_EQ(aOutcome.nResult & hierarchy::FileInfoResult::APPLIED, 0) << toUtf8(rTitle);
        EXPECT_EQ(aOutcome.nResult & hierarchy::FileInfoResult::RENAMED, 0) << toUtf8(rTitle);
        EXPECT_EQ(toUtf8(aOutcome.aEntry.filename), aFile);
    }
    EXPECT_EQ(aTree.readFile("d/file.txt"), "mine");
    EXPECT_EQ(aTree.readFile("d/taken.txt"), "theirs");

    // Other flags, a missing file and the root are no renames either.
    hierarchy::DesktopEntry aEntry;
    aEntry.filename = text(aFile);
    aEntry.title = u"other.txt";
    // Flag 2 without flag 1 does not apply the title, although the entry carries a new one.
    EXPECT_EQ(makeConnector()->setFileInfo(aEntry, 2), 0);
    EXPECT_EQ(setTitle(aTree.path("d/missing"), u"x", VONA_TEXTENCODING_UTF8).nResult, 0);
    EXPECT_EQ(setTitle("/", u"x", VONA_TEXTENCODING_UTF8).nResult, 0);
    EXPECT_TRUE(exists(aFile));
}

TEST(Rename, SameTitleIsAppliedWithoutMoving)
{
    TempTree aTree;
    const std::string aFile = aTree.writeFile("d/same.txt", "x");
    Outcome aOutcome = setTitle(aFile, u"same.txt", VONA_TEXTENCODING_UTF8);
    // RENAMED must be absent: the title equals the current name, so the file stays where it is.
    EXPECT_EQ(aOutcome.nResult, hierarchy::FileInfoResult::APPLIED);
    EXPECT_EQ(toUtf8(aOutcome.aEntry.filename), aFile);
}

TEST(Rename, NamesKeepTheirBytesInTheSessionEncoding)
{
    TempTree aTree;
    // A name that is no UTF-8 survives the round trip through framework strings.
    const std::string aOdd = aTree.writeFile("d/caf\xe9.txt", "latin");
    hierarchy::DesktopEntry aEntry;
    aEntry.filename = convertTextToUnicode(aOdd, VONA_TEXTENCODING_UTF8, VONA_TEXTTOUNICODE_FLAGS);
    // Fills in the title as the connector decodes it. Adding ".bak" to that text, rather than to a
    // literal, is what tests the round trip of the odd byte.
    makeConnector("C", VONA_TEXTENCODING_UTF8)->getFileInfo(aEntry, -1);
    Outcome aOutcome = setTitle(aOdd, aEntry.title + u".bak", VONA_TEXTENCODING_UTF8);
    ASSERT_EQ(
        aOutcome.nResult & hierarchy::FileInfoResult::RENAMED, hierarchy::FileInfoResult::RENAMED);
    // Converted back with the session's encoding and flags to compare the raw bytes on disk, which
    // are not valid UTF-8.
    EXPECT_EQ(convertUnicodeToText(
                  aOutcome.aEntry.filename, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS),
        aTree.path("d/caf\xe9.txt.bak"));

    // In ISO-8859-1 the same bytes read as the letter they stand for there.
    aOutcome
        = setTitle(aTree.path("d/caf\xe9.txt.bak"), u"caf\u00e9", VONA_TEXTENCODING_ISO_8859_1);
    EXPECT_EQ(
        aOutcome.nResult & hierarchy::FileInfoResult::RENAMED, hierarchy::FileInfoResult::RENAMED);
    // The letter is written as the single byte E9 in this encoding; in UTF-8 it would have become
    // the two bytes C3 A9.
    EXPECT_EQ(aTree.readFile("d/caf\xe9"), "latin");
}

// The client layer's Desktop against the built provider: every failure names its subject and
// its cause, and the helpers do what the commands underneath them do.
#include "support/TempTree.hpp"

#include <vona/client/ClientError.hpp>
#include <vona/client/Desktop.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace com::kel::vona::test {
namespace {

using client::ClientError;
using client::Desktop;
namespace properties = client::properties;

// Gives each test a fresh directory tree and a Desktop of its own. The two helpers turn the
// outcome of a call into plain values that EXPECT_EQ can compare and print: childNames gives a
// sorted list of titles, failureOf the text of a failure.
class DesktopTest : public ::testing::Test {
protected:
    std::vector<std::string> childNames(const std::string& rFolder, client::OpenMode eMode)
    {
        std::vector<std::string> aNames;
        for (const auto& xChild : m_aDesktop.listChildren(m_aDesktop.content(rFolder), eMode))
            aNames.push_back(
                m_aDesktop.getProperties(xChild, { properties::TITLE }).text(properties::TITLE));
        // Sorted because a folder has no fixed order of its entries; the expected lists are
        // alphabetical.
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }

    // The failure that fCall throws, as "subject: cause".
    template <class F> std::string failureOf(F&& fCall)
    {
        // Only ClientError is turned into text. An exception of another type leaves the helper and
        // fails the test, so a raw provider exception cannot pass for a client failure.
        try {
            fCall();
        } catch (const ClientError& rError) {
            return rError.what();
        }
        // Ordinary text rather than an empty string, so that a call which wrongly succeeds shows
        // up clearly in the comparison.
        return "no failure";
    }

    // Declared before the Desktop, so the tree is made first and destroyed last; the Desktop never
    // outlives the files it works on.
    TempTree m_aTree;
    Desktop m_aDesktop { VONA_TEST_REGISTRY };
};

TEST_F(DesktopTest, ListsChildrenByOpenMode)
{
    m_aTree.writeFile("d/a.txt", "a");
    m_aTree.writeFile("d/b.txt", "bb");
    m_aTree.makeDir("d/sub");
    const std::string aFolder = m_aTree.path("d");
    // The three modes split the same folder: ALL gives both kinds, the other two give disjoint
    // parts that together make up the first list.
    EXPECT_EQ(childNames(aFolder, client::OpenMode::ALL),
        (std::vector<std::string> { "a.txt", "b.txt", "sub" }));
    EXPECT_EQ(childNames(aFolder, client::OpenMode::FOLDERS), (std::vector<std::string> { "sub" }));
    EXPECT_EQ(childNames(aFolder, client::OpenMode::DOCUMENTS),
        (std::vector<std::string> { "a.txt", "b.txt" }));
}

TEST_F(DesktopTest, ReadsPropertiesInOneBatch)
{
    const std::string aFile = m_aTree.writeFile("f.txt", "12345");
    // The last name is one the provider does not know. It is asked for together with four good
    // ones to show that a single unknown property does not fail the batch.
    const auto aValues = m_aDesktop.getProperties(m_aDesktop.content(aFile),
        { properties::TITLE, properties::IS_FOLDER, properties::SIZE, properties::DATE_MODIFIED,
            u"NoSuchProperty" });
    EXPECT_EQ(aValues.text(properties::TITLE), "f.txt");
    EXPECT_EQ(aValues.get<bool>(properties::IS_FOLDER), false);
    EXPECT_EQ(aValues.get<Int64>(properties::SIZE), 5);
    EXPECT_TRUE(aValues.get<util::DateTime>(properties::DATE_MODIFIED).has_value());
    // An unknown property has no value, but it still has its entry in infos: five names asked for,
    // five infos returned, four of them with a value.
    EXPECT_EQ(aValues.find(u"NoSuchProperty"), nullptr);
    EXPECT_EQ(aValues.infos().getLength(), 5);
}

TEST_F(DesktopTest, ReadsAFilesData)
{
    // 3 << 20 is 3145728 bytes, and the tail adds four more. A reader that stops after one buffer,
    // or at a zero byte, would return less.
    std::string aBytes(3 << 20, 'x');
    // The length 4 is needed: without it the string would end at the leading zero byte and add
    // nothing.
    aBytes += std::string("\0end", 4);
    const std::string aFile = m_aTree.writeFile("big", aBytes);
    EXPECT_EQ(m_aDesktop.readData(m_aDesktop.content(aFile)), aBytes);
    // An empty file is a success with no bytes, not a failure.
    EXPECT_EQ(m_aDesktop.readData(m_aDesktop.content(m_aTree.writeFile("empty", ""))), "");
    const std::string aFolder = m_aTree.makeDir("folder");
    EXPECT_EQ(failureOf([&] { m_aDesktop.readData(m_aDesktop.content(aFolder)); }),
        aFolder + ": is a folder, which has no data to read");
}

TEST_F(DesktopTest, TakesPathsRelativeOrAsFileUris)
{
    const std::string aFile = m_aTree.writeFile("dir with space/x", "");
    const String aIdentifier = Desktop::identifierOf(aFile);
    // Identifiers are compared as strings, so each spelling of a path has to end in the same one.
    // Here %20 must be decoded as the space it stands for.
    EXPECT_EQ(Desktop::identifierOf("file://" + m_aTree.path("dir%20with%20space/x")), aIdentifier);
    // The host localhost counts as local, an unescaped space is accepted, and the doubled slash is
    // folded into one.
    EXPECT_EQ(
        Desktop::identifierOf("file://localhost" + m_aTree.path("dir with space//x")), aIdentifier);
    // The working directory belongs to the whole process, so it is kept here and set back right
    // after the one relative lookup; otherwise later tests would resolve relative paths inside
    // this tree.
    const std::string aSaved = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(m_aTree.root().c_str()), 0);
    EXPECT_EQ(Desktop::identifierOf("dir with space/./x"), aIdentifier);
    ASSERT_EQ(chdir(aSaved.c_str()), 0);
    EXPECT_EQ(Desktop::pathOf(aIdentifier), aFile);
    EXPECT_EQ(Desktop::pathOf(m_aDesktop.content(aFile)), aFile);
}

TEST_F(DesktopTest, FailuresNameTheirSubjectAndCause)
{
    const std::string aMissing = m_aTree.path("missing");
    const std::string aFile = m_aTree.writeFile("file", "");
    struct Case {
        std::function<void()> fCall;
        std::string aExpected;
    };
    // The calls are stored as functions and run one by one in the loop below, so that each failure
    // is caught on its own. The host "elsewhere" is refused, whereas localhost is taken in the
    // test above.
    const Case aCases[] = {
        { [&] { m_aDesktop.content(aMissing); }, aMissing + ": no such file or directory" },
        { [&] { m_aDesktop.content("http://example.org/"); },
            "http://example.org/: not a local file URI" },
        { [&] { m_aDesktop.content("file://elsewhere/x"); },
            "file://elsewhere/x: not a local file URI" },
        { [&] { m_aDesktop.content(""); }, "path: an empty path was given" },
        { [&] { m_aDesktop.execute(m_aDesktop.content(aFile), u"fly"); },
            aFile + ": fly failed: not possible for this kind of item" },
        { [&] { m_aDesktop.restore(aFile); }, aFile + ": not in the trash" },
        { [&] { Desktop(m_aTree.path("no.registry")); },
            m_aTree.path("no.registry") + ": cannot be read as a component registry" },
    };
    // Only the beginning is compared, since a message may go on with further detail after the
    // expected words. A message shorter than expected is compared whole and fails.
    for (const Case& rCase : aCases)
        EXPECT_EQ(failureOf(rCase.fCall).substr(0, rCase.aExpected.size()), rCase.aExpected);
}

TEST_F(DesktopTest, TrashesAndRestores)
{
    const std::string aFile = m_aTree.writeFile("docs/report.txt", "report");
    const ucb::TrashedContent aItem = m_aDesktop.trash(m_aDesktop.content(aFile));
    EXPECT_EQ(aItem.OriginalURL, Desktop::identifierOf(aFile));
    // A nonzero result from access means that the path is gone: the file was moved, not copied.
    EXPECT_NE(access(aFile.c_str(), F_OK), 0);
    EXPECT_EQ(fileBytes(Desktop::pathOf(aItem.TrashURL)), "report");
    const auto aTrashed = m_aDesktop.trashedContents();
    EXPECT_TRUE(std::any_of(aTrashed.begin(), aTrashed.end(),
        [&](const ucb::TrashedContent& rItem) { return rItem.TrashURL == aItem.TrashURL; }));
    // The original path is enough to find the item, as only one was trashed from there.
    m_aDesktop.restore(aFile);
    EXPECT_EQ(fileBytes(aFile), "report");
    // Restoring also takes the item off the list, so no record is left that points to a place now
    // empty.
    EXPECT_TRUE(m_aDesktop.trashedContents().empty());
}

TEST_F(DesktopTest, RestoresByThePlaceInTheTrash)
{
    const std::string aFile = m_aTree.writeFile("twice", "first");
    const ucb::TrashedContent aFirst = m_aDesktop.trash(m_aDesktop.content(aFile));
    // The same path is used again, so afterwards two items in the trash share one original path
    // and only their places in the trash tell them apart.
    m_aTree.writeFile("twice", "second");
    const ucb::TrashedContent aSecond = m_aDesktop.trash(m_aDesktop.content(aFile));
    ASSERT_NE(aFirst.TrashURL, aSecond.TrashURL);
    // The older item is asked for by its place. Its original path is free at this moment, because
    // the second file was trashed too, so nothing stands in the way.
    m_aDesktop.restore(Desktop::pathOf(aFirst.TrashURL));
    EXPECT_EQ(fileBytes(aFile), "first");
}

TEST_F(DesktopTest, AnAbortedCommandNamesTheRequestsCause)
{
    const std::string aFile = m_aTree.writeFile("taken", "old");
    m_aDesktop.trash(m_aDesktop.content(aFile));
    m_aTree.writeFile("taken", "new");
    // The subject is the item's place in the trash, not aFile, because undelete runs on the
    // trashed item. The failed restore leaves that item there, so at(0) finds it whichever
    // argument is evaluated first.
    EXPECT_EQ(failureOf([&] { m_aDesktop.restore(aFile); }),
        Desktop::pathOf(m_aDesktop.trashedContents().at(0).TrashURL)
            + ": undelete failed: already exists");
}

TEST_F(DesktopTest, TheInteractionHandlerDecides)
{
    const std::string aFile = m_aTree.writeFile("taken", "old");
    m_aDesktop.trash(m_aDesktop.content(aFile));
    m_aTree.writeFile("taken", "new");
    int nAsked = 0;
    m_aDesktop.setInteractionHandler([&](const client::Interaction& rInteraction) {
        ++nAsked;
        EXPECT_EQ(rInteraction.code(), ucb::IOErrorCode::ALREADY_EXISTING);
        EXPECT_TRUE(rInteraction.offers(client::Answer::ABORT));
        EXPECT_TRUE(rInteraction.offers(client::Answer::RETRY));
        EXPECT_FALSE(rInteraction.offers(client::Answer::APPROVE));
        // Removes what stands in the way before the retry. Without this the second attempt would
        // meet the same file, and the count of one question below could not hold.
        unlink(aFile.c_str());
        return client::Answer::RETRY;
    });
    m_aDesktop.restore(aFile);
    EXPECT_EQ(nAsked, 1);
    // "old" comes from the trash; the file that held "new" was unlinked by the handler.
    EXPECT_EQ(fileBytes(aFile), "old");
}

TEST_F(DesktopTest, EmptiesTheTrash)
{
    const std::string aKept = m_aTree.writeFile("kept", "k");
    const std::string aGone = m_aTree.writeFile("gone", "g");
    const ucb::TrashedContent aKeptItem = m_aDesktop.trash(m_aDesktop.content(aKept));
    const ucb::TrashedContent aGoneItem = m_aDesktop.trash(m_aDesktop.content(aGone));
    // A list of places limits the emptying to those items; the result has an entry for the one
    // asked for, with an empty Error for success.
    const auto aPurged = m_aDesktop.emptyTrash({ aGoneItem.TrashURL });
    ASSERT_EQ(aPurged.size(), 1u);
    EXPECT_EQ(aPurged[0].Item.TrashURL, aGoneItem.TrashURL);
    EXPECT_TRUE(aPurged[0].Error.empty());
    const auto aLeft = m_aDesktop.trashedContents();
    ASSERT_EQ(aLeft.size(), 1u);
    EXPECT_EQ(aLeft[0].TrashURL, aKeptItem.TrashURL);
    // The item is already gone, so the same request now fails. 28 is the length of the expected
    // text including its last space; the cause that follows is not compared.
    EXPECT_EQ(failureOf([&] { m_aDesktop.emptyTrash({ aGoneItem.TrashURL }); }).substr(0, 28),
        "trash: nothing was deleted: ");
}

} // namespace
} // namespace com::kel::vona::test

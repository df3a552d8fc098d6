// A trash on another file system than the items: moves become copies.
#include "provider/content/TrashFixture.hpp"
#include "support/UnreadableFile.hpp"

#include <functional>

namespace com::kel::vona::test {
namespace {

using ucb::ContentTaskStatus;

// Moves whole items between two file systems by delete and undelete, where a move has to copy
// everything and then remove the source. The fixture asks for /dev/shm as the place of the trash,
// and skips a test unless stat finds it on another device than the item tree. Each test then runs
// nDelete or nUndelete on a content object and compares the files on both sides, with the
// listeners' actions and the request messages where they matter.
bool onOtherDevice(const std::string& rFirst, const std::string& rSecond)
{
    // A path that cannot be looked up makes the answer false, so a missing /dev/shm leads to a
    // skipped test and not to a failing one.
    struct stat aFirst, aSecond;
    return ::stat(rFirst.c_str(), &aFirst) == 0 && ::stat(rSecond.c_str(), &aSecond) == 0
        && aFirst.st_dev != aSecond.st_dev;
}

// The reasons the requests gave.
std::vector<String> messagesOf(const ScriptedEnvironment& rEnvironment)
{
    Guard aGuard(rEnvironment.m_aMutex);
    std::vector<String> aMessages;
    for (const Any& rRequest : rEnvironment.m_aRequests)
        aMessages.push_back(rRequest.get<ucb::InteractiveIOException>().Message);
    return aMessages;
}

class CrossDeviceTrashTest : public TrashTest {
protected:
    CrossDeviceTrashTest()
        : TrashTest("/dev/shm")
    {
    }
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running; on a single device the move could
        // be a plain rename and the copying would go untested.
        if (m_aBase.empty() || !onOtherDevice(m_aBase, m_aTree.root()))
            GTEST_SKIP() << "no second file system (/dev/shm) beside the temporary folder";
    }
};

TEST_F(CrossDeviceTrashTest, TheItemIsCopiedWholeAndThenRemoved)
{
    // The deleted item is the folder tree, two levels above this file, so finding the data under
    // the file's trash path shows that the copy went down through sub.
    std::string aItem = m_aTree.writeFile("tree/sub/f", "data");
    std::string aDir = m_aTree.path("tree");
    Reference<PlainContent> xContent = plain(aDir);
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    EXPECT_EQ(run(xContent.get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_FALSE(exists(aDir));
    EXPECT_EQ(contents(trashPathOf(aItem)), "data");
    EXPECT_EQ(xEvents->actions(), std::vector<Int32> { ucb::ContentAction::DELETED });
    EXPECT_EQ(m_xBroker->m_xTrashCan->m_aTrashed.size(), 1u);

    // Back again: copied, and what was copied leaves the trash.
    Reference<PlainContent> xTrashed = plain(trashPathOf(aDir));
    EXPECT_EQ(run(xTrashed.get(), nUndelete)->getStatus(), ContentTaskStatus::DONE);
    EXPECT_EQ(contents(aItem), "data");
    EXPECT_FALSE(exists(trashPathOf(aDir)));
    EXPECT_EQ(xTrashed->getPath(), u16(aDir));
}

// Pipes and the names of one file go into the trash and come back as they were.
TEST_F(CrossDeviceTrashTest, PipesAndHardLinksGoAndComeBackAsTheyWere)
{
    const std::string aDir = m_aTree.path("tree");
    m_aTree.writeFile("tree/f", "data");
    // A copy made name by name would turn these two names into two files with equal text;
    // std::filesystem::equivalent tells the difference after the return trip, as it compares the
    // file and not its contents.
    ASSERT_EQ(::link((aDir + "/f").c_str(), (aDir + "/same-f").c_str()), 0);
    ASSERT_EQ(::mkfifo((aDir + "/pipe").c_str(), 0640), 0);
    Reference<PlainContent> xContent = plain(aDir);
    EXPECT_EQ(run(xContent.get(), nDelete, Any(true))->getStatus(), ContentTaskStatus::DONE);
    EXPECT_FALSE(exists(aDir));
    struct stat aPipe;
    // The pipe is looked at by lstat, since opening a pipe for reading waits for a writer.
    ASSERT_EQ(::lstat((trashPathOf(aDir) + "/pipe").c_str(), &aPipe), 0);
    EXPECT_TRUE(S_ISFIFO(aPipe.st_mode));

    Reference<PlainContent> xTrashed = plain(trashPathOf(aDir));
    EXPECT_EQ(run(xTrashed.get(), nUndelete)->getStatus(), ContentTaskStatus::DONE);
    EXPECT_TRUE(std::filesystem::equivalent(aDir + "/f", aDir + "/same-f"));
    EXPECT_EQ(contents(aDir + "/same-f"), "data");
    EXPECT_TRUE(std::filesystem::is_fifo(aDir + "/pipe"));
    EXPECT_FALSE(exists(trashPathOf(aDir)));
}

TEST_F(CrossDeviceTrashTest, WhatChangesBetweenTheCopyAndTheRemovalStaysInPlace)
{
    struct Case {
        const char* pName;
        std::function<void(const std::string&)> aChange;
        std::vector<std::string> aStaying; // relative to the item
    } const aCases[] = {
        { "swapped", // the item replaced by a new folder
            [](const std::string& rItem) {
                // The path still names a folder afterwards, but not the one that was copied, so
                // the path alone cannot decide what may be removed.
                std::filesystem::rename(rItem, rItem + ".old");
                std::filesystem::create_directory(rItem);
                std::ofstream(rItem + "/photo.jpg") << "new";
            },
            { "/photo.jpg" } },
        { "grown", [](const std::string& rItem) { std::ofstream(rItem + "/late") << "late"; },
            { "/late" } },
        { "changed",
            [](const std::string& rItem) { std::ofstream(rItem + "/f", std::ios::app) << "more"; },
            { "/f" } },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        std::string aItem = m_aTree.path(rCase.pName);
        m_aTree.writeFile(std::string(rCase.pName) + "/f", "data");
        // The trash can calls this once the copy is in the trash and before the source is removed.
        // It holds rCase and aItem by reference, so it is cleared at the end of the round, before
        // they go.
        m_xBroker->m_xTrashCan->m_aOnTrashed = [&] { rCase.aChange(aItem); };
        Reference<PlainContent> xContent = plain(aItem);
        Reference<ContentEvents> xEvents = new ContentEvents;
        xContent->addContentEventListener(xEvents.get());
        Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
        EXPECT_EQ(run(xContent.get(), nDelete, Any(true), xEnvironment.get())->getStatus(),
            ContentTaskStatus::ABORTED);
        EXPECT_EQ(messagesOf(*xEnvironment.get()),
            std::vector<String> { u"some items changed while they were moved to the trash; they "
                                  u"were left in place" });
        for (const std::string& rStaying : rCase.aStaying)
            EXPECT_TRUE(exists(aItem + rStaying)) << rStaying;
        // For "changed" the item's f now reads datamore, while the trash holds the four bytes
        // copied before the change.
        EXPECT_EQ(contents(trashPathOf(aItem) + "/f"), "data") << "the copy is whole";
        EXPECT_TRUE(xEvents->actions().empty()) << "not reported deleted";
        m_xBroker->m_xTrashCan->m_aOnTrashed = nullptr;
    }
}

// A copy into the trash that fails below the item names the entry it failed at; the item stays
// where it was and nothing of it is left in the trash.
TEST_F(CrossDeviceTrashTest, ACopyThatFailsNamesTheEntryItFailedAt)
{
    const std::string aPhoto = m_aTree.writeFile("album/sub/photo.jpg", "data");
    const std::string aAlbum = m_aTree.path("album");
    const UnreadableFile aUnreadable(aAlbum + "/sub/zz-unreadable");
    if (!aUnreadable.made())
        GTEST_SKIP() << "no file can be made unreadable here";
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    EXPECT_EQ(run(plain(aAlbum).get(), nDelete, Any(true), xEnvironment.get())->getStatus(),
        ContentTaskStatus::ABORTED);

    // The path in the message starts at the item's own name, album, and goes down to the entry,
    // without the folders above.
    EXPECT_EQ(messagesOf(*xEnvironment.get()),
        std::vector<String> { u"cannot copy 'album/sub/zz-unreadable': permission denied" });
    EXPECT_EQ(contents(aPhoto), "data");
    EXPECT_TRUE(exists(aAlbum + "/sub/zz-unreadable"));
    EXPECT_FALSE(exists(trashPathOf(aAlbum)));
}

} // namespace
} // namespace com::kel::vona::test

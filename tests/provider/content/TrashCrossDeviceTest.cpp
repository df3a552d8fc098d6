// A trash on another file system than the items: moves become copies.
#include "provider/content/TrashFixture.hpp"

namespace com::kel::vona::test {
namespace {

using ucb::ContentTaskStatus;

bool onOtherDevice(const std::string& rFirst, const std::string& rSecond)
{
    struct stat aFirst, aSecond;
    return ::stat(rFirst.c_str(), &aFirst) == 0 && ::stat(rSecond.c_str(), &aSecond) == 0
        && aFirst.st_dev != aSecond.st_dev;
}

class CrossDeviceTrashTest : public TrashTest {
protected:
    CrossDeviceTrashTest()
        : TrashTest("/dev/shm")
    {
    }
    void SetUp() override
    {
        if (m_aBase.empty() || !onOtherDevice(m_aBase, m_aTree.root()))
            GTEST_SKIP() << "no second file system (/dev/shm) beside the temporary folder";
    }
};

TEST_F(CrossDeviceTrashTest, TheItemIsCopiedWholeAndThenRemoved)
{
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

} // namespace
} // namespace com::kel::vona::test

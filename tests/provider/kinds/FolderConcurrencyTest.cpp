// Folders kept consistent while their children come and go on other threads.
#include "provider/kinds/KindsFixture.hpp"
#include "support/EventRecorder.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace com::kel::vona::test {
namespace {

// Folders are used by client threads while their children vanish and come
// back and report themselves deleted on threads of their own: nothing may
// deadlock (a child never waits for its folder while it holds its own mutex)
// and nothing may race.
TEST_F(KindsTest, FoldersStayConsistentWhileChildrenComeAndGo)
{
    constexpr int nRounds = 40;
    constexpr int nChildren = 4;
    const std::string aParent = m_aTree.makeDir("p");
    for (int i = 0; i < nChildren; ++i)
        m_aTree.writeFile("p/s" + std::to_string(i) + "/inner", "x");
    DesktopContent::ContentEntry aFolder = create(aParent);

    std::thread aReader([&] {
        for (int nRound = 0; nRound < nRounds; ++nRound) {
            for (const std::string& rName : listed(aFolder.pContent, 0))
                if (DesktopContent::ContentEntry aChild = create(aParent + "/" + rName);
                    aChild.is())
                    listed(aChild.pContent, 0);
            Any aValue;
            aFolder.pContent->getProperty(9, aValue, nullptr);
        }
    });
    std::thread aChildUpdates([&] {
        for (int nRound = 0; nRound < nRounds; ++nRound)
            for (int i = 0; i < nChildren; ++i)
                if (DesktopContent::ContentEntry aChild
                    = create(aParent + "/s" + std::to_string(i));
                    aChild.is())
                    aChild.pContent->updateMembers();
    });
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        const std::string aChild = aParent + "/s" + std::to_string(nRound % nChildren);
        const std::string aAway = m_aTree.path("away");
        ASSERT_EQ(std::rename(aChild.c_str(), aAway.c_str()), 0);
        changed(aParent);
        letTimePass();
        aFolder.pContent->updateMembers();
        ASSERT_EQ(std::rename(aAway.c_str(), aChild.c_str()), 0);
        changed(aParent);
        letTimePass();
    }
    aReader.join();
    aChildUpdates.join();

    aFolder.pContent->updateMembers();
    EXPECT_EQ(listed(aFolder.pContent, 0), (std::vector<std::string> { "s0", "s1", "s2", "s3" }));
}

// A large directory's children are made on several threads while other
// threads make contents for the same paths: each path still has one content,
// the folder's, and the folder reports its children in the directory's order.
TEST_F(KindsTest, ALargeDirectorysChildrenAreMadeOnSeveralThreadsInItsOrder)
{
    constexpr int nChildren = 1500;
    const std::string aParent = m_aTree.makeDir("big");
    // Read once while empty, so that what comes next is news to report.
    DesktopContent::ContentEntry aFolder = create(aParent);
    aFolder.pContent->updateMembers();
    for (int i = 0; i < nChildren; ++i) {
        const std::string aName = "e" + std::to_string(i);
        if (i % 3 == 0)
            m_aTree.makeDir("big/" + aName);
        else
            m_aTree.writeFile("big/" + aName, "x");
    }
    changed(aParent);
    letTimePass();
    Reference<EventRecorder> xEvents = new EventRecorder;
    aFolder.pContent->addContentEventListener(xEvents.get());

    std::vector<DesktopContent::ContentEntry> aOthers(nChildren);
    std::thread aRival([&] {
        for (int i = nChildren - 1; i >= 0; --i)
            aOthers[std::size_t(i)] = create(aParent + "/e" + std::to_string(i));
    });
    aFolder.pContent->updateMembers();
    aRival.join();

    std::vector<std::string> aReported;
    for (const ucb::ContentEvent& rEvent : xEvents->events()) {
        const std::string aId = toUtf8(rEvent.Content->getIdentifier()->getContentIdentifier());
        aReported.push_back(aId.substr(aId.rfind('/') + 1));
    }
    std::vector<std::string> aOnDisk;
    for (const auto& rEntry : std::filesystem::directory_iterator(aParent))
        aOnDisk.push_back(rEntry.path().filename());
    EXPECT_EQ(aReported, aOnDisk);
    for (int i = 0; i < nChildren; ++i) {
        DesktopContent::ContentEntry aMember = create(aParent + "/e" + std::to_string(i));
        ASSERT_TRUE(aMember.is()) << i;
        EXPECT_EQ(aMember.pContent, aOthers[std::size_t(i)].pContent) << i;
        EXPECT_EQ(aMember.pContent->getParent().pContent, aFolder.pContent) << i;
    }
    aFolder.pContent->removeContentEventListener(xEvents.get());
    xEvents->clear();
}

} // namespace
} // namespace com::kel::vona::test

// Folders kept consistent while their children come and go on other threads.
#include "provider/kinds/KindsFixture.hpp"

#include <cstdio>
#include <thread>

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

} // namespace
} // namespace com::kel::vona::test

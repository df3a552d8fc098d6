// Folders and their children let each other go: a client that lets go of a
// listed folder, closed or not, leaves no content and no polling thread
// behind, also when the change notifier held the folder at that moment.
#include "provider/content/ChangeNotifierClient.hpp"
#include "provider/kinds/KindsFixture.hpp"

#include <cstdlib>
#include <string>

namespace com::kel::vona::test {
namespace {

// Polling on, with an interval that no test waits out: the notifier's thread
// runs, and the passes that matter are made by the tests themselves.
const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "3600", 1) == 0;

std::size_t liveContents() { return hierarchy::ContentRegistry::size(); }

class FolderLifetimeTest : public KindsTest {
protected:
    // Drops the root as the last of everything, and tells whether nothing is
    // left: no content, no timer client, and a notifier thread that ended.
    ::testing::AssertionResult rootDroppedLeavesNothing()
    {
        std::shared_ptr<DesktopChangeNotifier> pNotifier = currentNotifier();
        if (!pNotifier)
            return ::testing::AssertionFailure() << "no notifier ran";
        m_xRoot.clear();
        if (const std::size_t nLeft = liveContents())
            return ::testing::AssertionFailure() << nLeft << " contents outlive their references";
        if (registeredClients() != 0 || currentNotifier())
            return ::testing::AssertionFailure() << "the notifier still has clients";
        pNotifier->waitFinished();
        return ::testing::AssertionSuccess();
    }
};

// The pass holds its reference to the folder while the client closes it: the
// poll that follows must not list the folder again for nobody.
TEST_F(FolderLifetimeTest, AFolderClosedWhileAPassHoldsItIsNotListedAgain)
{
    ASSERT_TRUE(bIntervalSet);
    m_aTree.writeFile("top/sub/deep.txt", "x");
    m_aTree.writeFile("top/file.txt", "x");
    const std::string aTop = m_aTree.path("top");
    DesktopContent::ContentEntry aFolder = create(aTop);
    ASSERT_EQ(listed(aFolder.pContent, 0), (std::vector<std::string> { "file.txt", "sub" }));

    Reference<DesktopContent> xHeldByPass(aFolder.pContent);
    run(aFolder.pContent, 2);
    letTimePass();
    xHeldByPass->pollForChanges();
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aTop + "/sub")).is());

    aFolder = {};
    xHeldByPass.clear();
    EXPECT_TRUE(rootDroppedLeavesNothing());
}

// Folders, their listed subfolders and the files in them, dropped without a
// close: each folder's children go with it.
TEST_F(FolderLifetimeTest, ListedFoldersDroppedUnclosedLeaveNoContents)
{
    constexpr int nFolders = 1000;
    for (int i = 0; i < nFolders; ++i)
        m_aTree.writeFile("top/d" + std::to_string(i) + "/file.txt", "x");
    {
        Reference<ResultCollector> xTop = new ResultCollector;
        DesktopContent::ContentEntry aTop = create(m_aTree.path("top"));
        run(aTop.pContent, 1, openArgument(0), {}, xTop.get());
        ASSERT_EQ(xTop->m_aContents.size(), std::size_t(nFolders));
        for (const Reference<ucb::XContent>& xFolder : xTop->m_aContents) {
            DesktopContent::ContentEntry aFolder = DesktopContent::findDesktopContent(
                xFolder->getIdentifier()->getContentIdentifier().substr(7));
            ASSERT_EQ(listed(aFolder.pContent, 0), std::vector<std::string> { "file.txt" });
        }
        ASSERT_EQ(liveContents(), std::size_t(1 + 1 + 2 * nFolders)) << "all of it was made";
    }
    EXPECT_TRUE(rootDroppedLeavesNothing());
}

} // namespace
} // namespace com::kel::vona::test

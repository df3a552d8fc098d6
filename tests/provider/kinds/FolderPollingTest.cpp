#include "provider/kinds/KindsFixture.hpp"

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopContent;

class FolderPollingTest : public KindsTest { };

// The change notifier's pass reads the directories only of folders whose
// children someone has asked for; reading the others would make their child
// folders, poll those in turn, and walk the whole disk.
TEST_F(FolderPollingTest, APassReadsOnlyFoldersThatWereListed)
{
    m_aTree.writeFile("top/sub/deep/file.txt", "x");
    const std::string aTop = m_aTree.path("top");
    DesktopContent::ContentEntry aFolder = create(aTop);
    ASSERT_TRUE(aFolder.is());

    letTimePass();
    aFolder.pContent->pollForChanges();
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aTop + "/sub")).is());

    EXPECT_EQ(listed(aFolder.pContent, 0), std::vector<std::string> { "sub" });
    DesktopContent::ContentEntry aSub = DesktopContent::findDesktopContent(u16(aTop + "/sub"));
    ASSERT_TRUE(aSub.is());
    letTimePass();
    aSub.pContent->pollForChanges();
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aTop + "/sub/deep")).is());

    // A listed folder is kept in step: a new entry shows at the next pass.
    m_aTree.writeFile("top/new.txt", "n");
    changed(aTop);
    letTimePass();
    aFolder.pContent->pollForChanges();
    EXPECT_TRUE(DesktopContent::findDesktopContent(u16(aTop + "/new.txt")).is());
}

} // namespace
} // namespace com::kel::vona::test

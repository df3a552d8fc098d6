// Folder polling: which folders a pass reads, and vanished folders reported once.
#include "provider/kinds/KindsFixture.hpp"

#include <cstdio>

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

// A watched folder that vanishes is reported deleted by its listed parent's
// pass or by its own, whichever comes first, and by no pass after it.
TEST_F(FolderPollingTest, AVanishedFolderIsReportedDeletedOnce)
{
    m_aTree.writeFile("top/sub/file.txt", "x");
    const std::string aTop = m_aTree.path("top");
    DesktopContent::ContentEntry aFolder = create(aTop);
    ASSERT_EQ(listed(aFolder.pContent, 0), std::vector<std::string> { "sub" });
    for (const bool bParentFirst : { true, false }) {
        SCOPED_TRACE(bParentFirst ? "the parent's pass first" : "its own pass first");
        DesktopContent::ContentEntry aSub = create(aTop + "/sub");
        ASSERT_TRUE(aSub.is());
        Reference<EventRecorder> xEvents = new EventRecorder;
        aSub.pContent->addContentEventListener(xEvents.get());
        const std::string aAway = m_aTree.path("away");
        ASSERT_EQ(std::rename((aTop + "/sub").c_str(), aAway.c_str()), 0);
        changed(aTop);
        for (int nPass = 0; nPass < 3; ++nPass) {
            if (bParentFirst)
                aFolder.pContent->pollForChanges();
            aSub.pContent->pollForChanges();
            aFolder.pContent->pollForChanges();
        }
        EXPECT_EQ(xEvents->actions(), std::vector<Int32> { ucb::ContentAction::DELETED });
        xEvents->clear();
        aSub = {};
        // Back again, and seen by its parent, for the second round.
        ASSERT_EQ(std::rename(aAway.c_str(), (aTop + "/sub").c_str()), 0);
        changed(aTop);
        aFolder.pContent->pollForChanges();
    }
}

} // namespace
} // namespace com::kel::vona::test

// The settings file turns kernel notification off: no directory is watched,
// and polling alone reports a change.
#include "KernelSourceFixture.hpp"

namespace com::kel::vona::test {
namespace {

// Read once, before any content exists.
const bool bSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0
    && unsetenv("VONA_NOTIFY_KERNEL") == 0;

using KernelSourceSettingOffTest = KernelSourceFixture;

TEST_F(KernelSourceSettingOffTest, NoFolderIsWatchedAndPollingReports)
{
    ASSERT_TRUE(bSet);
    // Read when the first folder wants a watch.
    m_aTree.writeFile("home/.config/vona/settings", "Notify-Kernel=false\n");
    const std::string aDir = m_aTree.makeDir("home/watched");
    Reference<FolderPicture> xPicture = watch(aDir);
    EXPECT_EQ(kernelWatches(), 0);

    const std::string aNew = m_aTree.writeFile("home/watched/new.txt", "new");
    EXPECT_TRUE(xPicture->waitForLine("inserted file://" + aNew, 60s)) << xPicture->lines();
    EXPECT_EQ(kernelWatches(), 0);
}

} // namespace
} // namespace com::kel::vona::test

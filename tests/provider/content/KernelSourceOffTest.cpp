// With the kernel source turned off, polling alone keeps a listener's
// picture of a busy folder equal to the directory.
#include "KernelSourceFixture.hpp"

namespace com::kel::vona::test {
namespace {

// Read once, before any content exists.
const bool bSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0
    && setenv("VONA_NOTIFY_KERNEL", "0", 1) == 0;

using KernelSourceOffTest = KernelSourceFixture;

TEST_F(KernelSourceOffTest, PollingAloneLosesNoChange)
{
    ASSERT_TRUE(bSet);
    const std::string aDir = m_aTree.makeDir("home/busy");
    Reference<FolderPicture> xPicture = watch(aDir);
    EXPECT_EQ(kernelWatches(), 0);

    ASSERT_TRUE(changeFromAnotherProcess(aDir, 10'000));
    const std::set<std::string> aOnDisk = namesIn(aDir);
    EXPECT_TRUE(xPicture->waitForPicture(aOnDisk, 120s))
        << xPicture->picture().size() << " names in the picture, " << aOnDisk.size() << " on disk";
    EXPECT_EQ(kernelWatches(), 0);
}

} // namespace
} // namespace com::kel::vona::test

// Past the watch budget, folders are served by polling alone.
#include "KernelSourceFixture.hpp"

namespace com::kel::vona::test {
namespace {

// Read once, before any content exists.
const bool bSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0
    && setenv("VONA_NOTIFY_KERNEL_WATCHES", "2", 1) == 0;

using KernelSourceBudgetTest = KernelSourceFixture;

TEST_F(KernelSourceBudgetTest, AFolderPastTheBudgetIsStillReported)
{
    ASSERT_TRUE(bSet);
    std::vector<Reference<FolderPicture>> aPictures;
    for (const char* pName : { "home/one", "home/two", "home/three" })
        aPictures.push_back(watch(m_aTree.makeDir(pName)));
    EXPECT_EQ(kernelWatches(), 2);

    const std::string aNew = m_aTree.writeFile("home/three/new.txt", "new");
    EXPECT_TRUE(aPictures[2]->waitForLine("inserted file://" + aNew, 60s)) << aPictures[2]->lines();
}

} // namespace
} // namespace com::kel::vona::test

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

TEST(VdeskWatchTest, ReportsAFileCreatedAndOneRemoved)
{
    TempTree aTree;
    std::string aFolder = aTree.makeDir("home/watched");
    aTree.writeFile("home/watched/old.txt", "old");
    VdeskProcess aWatcher({ "--json", "--interval", "1", "watch", aFolder, "--for", "5" });
    // Changes count only once the watcher knows the folder's children.
    ASSERT_TRUE(aWatcher.waitForOutput("\"kind\":\"watching\""));
    aTree.writeFile("home/watched/new.txt", "new");
    fs::remove(aFolder + "/old.txt");
    VdeskResult aResult = aWatcher.wait();
    ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
    bool bInserted = false;
    bool bRemoved = false;
    for (const auto& rLine : linesOf(aResult.aOut)) {
        auto contains
            = [&](const std::string& rText) { return rLine.find(rText) != std::string::npos; };
        bInserted = bInserted || (contains("\"action\":\"inserted\"") && contains("/new.txt"));
        bRemoved = bRemoved || (contains("\"action\":\"removed\"") && contains("/old.txt"));
    }
    EXPECT_TRUE(bInserted) << aResult.aOut;
    EXPECT_TRUE(bRemoved) << aResult.aOut;
}

// A listing large enough to be read on several threads: every child once, each
// line the child's own, the same entries sorted and unsorted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

// Each kind of child reads its lines from other places: a file from its status,
// a folder from its own directory, a link from its target, a desktop entry
// from its contents.
TEST(VdeskListingConcurrencyTest, EveryChildIsListedOnceWithItsOwnLine)
{
    TempTree aTree;
    const std::string aFolder = aTree.makeDir("home/many");
    std::map<std::string, std::string> aKindOf; // name -> the start of its long line
    for (int n = 0; n < 400; ++n) {
        const std::string aNumber = std::to_string(1000 + n);
        aTree.writeFile("home/many/file-" + aNumber, std::string(std::size_t(n), 'x'));
        aKindOf["file-" + aNumber] = "file ";
        aTree.makeDir("home/many/folder-" + aNumber);
        aTree.writeFile("home/many/folder-" + aNumber + "/inside", "");
        aKindOf["folder-" + aNumber] = "folder ";
        ASSERT_EQ(::symlink(aTree.path("home/many/file-" + aNumber).c_str(),
                      aTree.path("home/many/link-" + aNumber).c_str()),
            0);
        aKindOf["link-" + aNumber] = "link ";
    }
    aTree.writeFile("home/many/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n");

    VdeskResult aLong = runVdesk({ "ls", "-l", aFolder });
    ASSERT_EQ(aLong.nExit, 0) << aLong.aErr;
    std::vector<std::string> aLines = linesOf(aLong.aOut);
    ASSERT_EQ(aLines.size(), aKindOf.size() + 1);
    std::size_t nChecked = 0;
    for (const std::string& rLine : aLines) {
        if (rLine.find(" Tool") != std::string::npos)
            continue;
        const std::size_t nName = rLine.find(" file-") != std::string::npos ? rLine.find(" file-")
            : rLine.find(" link-") != std::string::npos                     ? rLine.find(" link-")
                                                        : rLine.find(" folder-");
        ASSERT_NE(nName, std::string::npos) << rLine;
        const std::string aName = rLine.substr(nName + 1, rLine.find(' ', nName + 1) - nName - 1);
        ASSERT_EQ(aKindOf.count(aName), 1U) << rLine;
        EXPECT_EQ(rLine.rfind(aKindOf[aName], 0), 0U) << rLine;
        if (aName.rfind("link-", 0) == 0) {
            const std::string aTarget = "-> file://" + aFolder + "/file-" + aName.substr(5);
            EXPECT_NE(rLine.find(aTarget), std::string::npos) << rLine;
        }
        ++nChecked;
    }
    EXPECT_EQ(nChecked, aKindOf.size());

    VdeskResult aSorted = runVdesk({ "ls", aFolder });
    VdeskResult aUnsorted = runVdesk({ "ls", "-U", aFolder });
    ASSERT_EQ(aUnsorted.nExit, 0) << aUnsorted.aErr;
    std::vector<std::string> aOnce = linesOf(aSorted.aOut);
    std::vector<std::string> aAsDelivered = linesOf(aUnsorted.aOut);
    std::sort(aAsDelivered.begin(), aAsDelivered.end());
    std::sort(aOnce.begin(), aOnce.end());
    EXPECT_EQ(aAsDelivered, aOnce);
    EXPECT_EQ(std::adjacent_find(aOnce.begin(), aOnce.end()), aOnce.end());
}

// A deep search that follows links walks on several threads: folders reached by many links (and
// by links back up) are opened once, and each match is reported once.
TEST(VdeskListingConcurrencyTest, AFollowingSearchOpensEachFolderOnceOnSeveralThreads)
{
    TempTree aTree;
    const std::string aTop = aTree.makeDir("home/walk");
    std::vector<std::string> aExpected;
    for (int n = 0; n < 20; ++n) {
        const std::string aShared = "home/walk/shared/t-" + std::to_string(n);
        aExpected.push_back("file://" + aTree.writeFile(aShared, ""));
    }
    for (int n = 0; n < 40; ++n) {
        const std::string aFolder = aTree.makeDir("home/walk/f-" + std::to_string(n));
        aExpected.push_back(
            "file://" + aTree.writeFile("home/walk/f-" + std::to_string(n) + "/t", ""));
        ASSERT_EQ(::symlink("../shared", (aFolder + "/to-shared").c_str()), 0);
        ASSERT_EQ(::symlink("..", (aFolder + "/up").c_str()), 0);
    }
    VdeskResult aResult = runVdesk({ "search", aTop, "--deep", "--follow", "Title~t" });
    ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
    std::vector<std::string> aFound;
    for (const std::string& rLine : linesOf(aResult.aOut))
        if (rLine.find("/t") != std::string::npos && rLine.find("/to-shared") == std::string::npos)
            aFound.push_back(rLine);
    std::sort(aFound.begin(), aFound.end());
    std::sort(aExpected.begin(), aExpected.end());
    EXPECT_EQ(aFound, aExpected);
}

} // namespace

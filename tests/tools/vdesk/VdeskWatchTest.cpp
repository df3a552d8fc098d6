// vdesk watch: the changes it prints, polling intervals and bad ones.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

TEST(VdeskWatchTest, ReportsAFileCreatedAndOneRemoved)
{
    TempTree aTree;
    std::string aFolder = aTree.makeDir("home/watched");
    aTree.writeFile("home/watched/old.txt", "old");
    VdeskProcess aWatcher({ "--json", "--interval", "1", "watch", aFolder });
    // Changes count only once the watcher knows the folder's children.
    ASSERT_TRUE(aWatcher.waitForOutput("\"kind\":\"watching\""));
    aTree.writeFile("home/watched/new.txt", "new");
    fs::remove(aFolder + "/old.txt");
    EXPECT_TRUE(aWatcher.waitForOutput("\"action\":\"inserted\""));
    EXPECT_TRUE(aWatcher.waitForOutput("\"action\":\"removed\""));
    aWatcher.signal(SIGINT);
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

TEST(VdeskWatchTest, PrintsRenamesChmodsAndRetitlesAsTheyHappen)
{
    TempTree aTree;
    std::string aFolder = aTree.makeDir("home/watched");
    aTree.writeFile("home/watched/a.txt", "a");
    aTree.writeFile("home/watched/app.desktop", "[Desktop Entry]\nType=Application\nName=Old\n");
    // Polling is a minute away: what is printed before came from the kernel.
    // The watch ends on the SIGINT below; its own end is only a backstop.
    VdeskProcess aWatcher({ "--interval", "60", "watch", aFolder, "--for", "600" });
    // The text form tells that it watches only by its first event: make new
    // files until one is reported.
    for (int n = 0; n < 600 && aWatcher.outputSoFar().find("inserted") == std::string::npos; ++n) {
        aTree.writeFile("home/watched/ready" + std::to_string(n), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(aWatcher.outputSoFar().find("inserted"), std::string::npos);

    fs::permissions(aFolder + "/a.txt", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(
        aWatcher.waitForOutput("changed file://" + aFolder + "/a.txt IsReadonly: no -> yes"));
    fs::rename(aFolder + "/a.txt", aFolder + "/b.txt");
    EXPECT_TRUE(aWatcher.waitForOutput(
        "renamed file://" + aFolder + "/a.txt -> file://" + aFolder + "/b.txt"));
    // Saved as editors save, through a new file renamed over the old one: a rewrite in place
    // may be seen half-way (emptied, then written) on a busy machine, a title in between.
    aTree.writeFile(
        "home/watched/.app.desktop.new", "[Desktop Entry]\nType=Application\nName=New\n");
    fs::rename(aFolder + "/.app.desktop.new", aFolder + "/app.desktop");
    EXPECT_TRUE(
        aWatcher.waitForOutput("changed file://" + aFolder + "/app.desktop Title: Old -> New"))
        << aWatcher.outputSoFar();
    aWatcher.signal(SIGINT);
    EXPECT_EQ(aWatcher.wait().nExit, 0);
}

TEST(VdeskWatchTest, PollsAtAFractionOfASecondWithoutTheKernel)
{
    TempTree aTree;
    SavedEnvironment aSaved({ "VONA_NOTIFY_KERNEL" });
    SavedEnvironment::set("VONA_NOTIFY_KERNEL", "0");
    std::string aFolder = aTree.makeDir("home/watched");
    VdeskProcess aWatcher({ "--json", "--interval", "0.2", "watch", aFolder });
    ASSERT_TRUE(aWatcher.waitForOutput("\"kind\":\"watching\""));
    aTree.writeFile("home/watched/new.txt", "new");
    EXPECT_TRUE(aWatcher.waitForOutput(aFolder + "/new.txt"));
    aWatcher.signal(SIGINT);
    EXPECT_EQ(aWatcher.wait().nExit, 0);
}

TEST(VdeskWatchTest, RefusesAnIntervalThatIsNotANumberOfSeconds)
{
    TempTree aTree;
    // Without an interval nothing would be seen at all: 0 is refused too.
    for (const char* pInterval : { "abc", "-1", "1e3", "inf", "0", "0.0000001" }) {
        VdeskResult aResult = runVdesk({ "--interval", pInterval, "watch", aTree.root() });
        EXPECT_EQ(aResult.nExit, 2) << pInterval;
        EXPECT_NE(aResult.aErr.find("--interval takes a number of seconds"), std::string::npos)
            << aResult.aErr;
    }
}

// A file watched on its own and as a child of a watched folder: each change once.
TEST(VdeskWatchTest, AFileWatchedAlsoThroughItsFolderIsReportedOnce)
{
    TempTree aTree;
    std::string aFolder = aTree.makeDir("home/watched");
    const std::string aFile = aTree.writeFile("home/watched/a.txt", "a");
    VdeskProcess aWatcher({ "--json", "--interval", "60", "watch", aFolder, aFile });
    ASSERT_TRUE(aWatcher.waitForOutput("\"kind\":\"watching\",\"url\":\"file://" + aFile));
    fs::permissions(aFile, fs::perms::owner_read);
    ASSERT_TRUE(aWatcher.waitForOutput("\"name\":\"IsReadonly\""));
    // Both copies of a change would come from the same notification: once a
    // later change is out, a second copy would be out too.
    aTree.writeFile("home/watched/later.txt", "");
    ASSERT_TRUE(aWatcher.waitForOutput("later.txt"));
    aWatcher.signal(SIGINT);
    VdeskResult aResult = aWatcher.wait();
    EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
    std::size_t nChanges = 0;
    for (const auto& rLine : linesOf(aResult.aOut))
        nChanges += rLine.find("\"name\":\"IsReadonly\"") != std::string::npos;
    EXPECT_EQ(nChanges, 1u) << aResult.aOut;
}

// What a watched folder's subfolder held when the watch began is no news,
// though the subfolder is read only at the first poll: only what is made
// afterwards is reported.
TEST(VdeskWatchTest, WhatASubfolderHeldBeforeIsNotReportedInserted)
{
    TempTree aTree;
    std::string aFolder = aTree.makeDir("home/w");
    aTree.makeDir("home/w/sub/deeper");
    aTree.writeFile("home/w/sub/old.txt", "old");
    VdeskProcess aWatcher({ "--interval", "0.2", "watch", aFolder, "--for", "600" });
    // Until the subfolder has been read, a file made in it is part of what it
    // held: make new ones until one is reported.
    for (int n = 0; n < 600 && aWatcher.outputSoFar().find("inserted") == std::string::npos; ++n) {
        aTree.writeFile("home/w/sub/new" + std::to_string(n), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(aWatcher.outputSoFar().find("inserted"), std::string::npos);
    aWatcher.signal(SIGINT);
    VdeskResult aResult = aWatcher.wait();
    EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
    EXPECT_EQ(aResult.aOut.find("old.txt"), std::string::npos) << aResult.aOut;
    EXPECT_EQ(aResult.aOut.find("deeper"), std::string::npos) << aResult.aOut;
}

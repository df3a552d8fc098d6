// Changes on disk reach listeners through kernel notification while the
// polling pass is a minute away: nothing but the kernel source can deliver.
#include "KernelSourceFixture.hpp"

#include "content/DesktopKernelSource.hpp"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <fstream>

namespace com::kel::vona::test {
namespace {

namespace fs = std::filesystem;

// Read once, when the first folder registers: set before any content exists.
const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "60", 1) == 0;

// Well below the polling interval: what comes within it came from the kernel.
constexpr auto aPatience = 30s;
// Convergence may also come from the polling net: two passes of it, so that a slow machine
// (sanitizers, two cores) that the kernel source falls behind on still converges.
constexpr auto aConvergencePatience = 150s;

void writeText(const std::string& rPath, const std::string& rText, std::ios::openmode eMode = {})
{
    std::ofstream(rPath, std::ios::binary | eMode) << rText;
}

// An old modification time, so that a change now shows in the seconds too.
void makeOld(const std::string& rPath)
{
    struct timeval aTimes[2] = { { 1'500'000'000, 0 }, { 1'500'000'000, 0 } };
    ASSERT_EQ(::utimes(rPath.c_str(), aTimes), 0);
}

struct ChangeCase {
    const char* pName;
    // Makes the folder's starting state (in the folder given).
    std::function<void(const std::string&)> aPrepare;
    std::function<void(const std::string&)> aChange;
    // The line the listener must receive, made from the folder's URL.
    std::function<std::string(const std::string&)> aExpected;
};

class KernelSourceTest : public KernelSourceFixture,
                         public ::testing::WithParamInterface<ChangeCase> { };

const ChangeCase aChangeCases[] = {
    { "create", [](const std::string&) {},
        [](const std::string& rDir) { writeText(rDir + "/new.txt", "new"); },
        [](const std::string& rUrl) { return "inserted " + rUrl + "/new.txt"; } },
    { "remove", [](const std::string& rDir) { writeText(rDir + "/old.txt", "old"); },
        [](const std::string& rDir) { fs::remove(rDir + "/old.txt"); },
        [](const std::string& rUrl) { return "deleted " + rUrl + "/old.txt"; } },
    { "append", [](const std::string& rDir) { writeText(rDir + "/a.txt", "a"); },
        [](const std::string& rDir) { writeText(rDir + "/a.txt", "more", std::ios::app); },
        [](const std::string& rUrl) { return "changed " + rUrl + "/a.txt Size"; } },
    { "touch",
        [](const std::string& rDir) {
            writeText(rDir + "/a.txt", "a");
            makeOld(rDir + "/a.txt");
        },
        [](const std::string& rDir) { ASSERT_EQ(::utimes((rDir + "/a.txt").c_str(), nullptr), 0); },
        [](const std::string& rUrl) { return "changed " + rUrl + "/a.txt DateModified"; } },
    { "chmod", [](const std::string& rDir) { writeText(rDir + "/a.txt", "a"); },
        [](const std::string& rDir) { ASSERT_EQ(::chmod((rDir + "/a.txt").c_str(), 0444), 0); },
        [](const std::string& rUrl) { return "changed " + rUrl + "/a.txt IsReadonly"; } },
    { "rename within", [](const std::string& rDir) { writeText(rDir + "/a.txt", "a"); },
        [](const std::string& rDir) { fs::rename(rDir + "/a.txt", rDir + "/b.txt"); },
        [](const std::string& rUrl) {
            return "renamed " + rUrl + "/a.txt -> " + rUrl + "/b.txt";
        } },
    { "move out", [](const std::string& rDir) { writeText(rDir + "/a.txt", "a"); },
        [](const std::string& rDir) { fs::rename(rDir + "/a.txt", rDir + "/../a.txt"); },
        [](const std::string& rUrl) { return "deleted " + rUrl + "/a.txt"; } },
    { "desktop entry retitled",
        [](const std::string& rDir) {
            writeText(rDir + "/app.desktop", "[Desktop Entry]\nType=Application\nName=Old\n");
        },
        [](const std::string& rDir) {
            writeText(rDir + "/app.desktop", "[Desktop Entry]\nType=Application\nName=New\n");
        },
        [](const std::string& rUrl) { return "changed " + rUrl + "/app.desktop Title"; } },
};

TEST_P(KernelSourceTest, ChangeReachesTheListener)
{
    ASSERT_TRUE(bIntervalSet);
    const ChangeCase& rCase = GetParam();
    const std::string aDir = m_aTree.makeDir("home/watched");
    rCase.aPrepare(aDir);
    Reference<FolderPicture> xPicture = watch(aDir);

    rCase.aChange(aDir);
    const std::string aExpected = rCase.aExpected("file://" + aDir);
    EXPECT_TRUE(xPicture->waitForLine(aExpected, aPatience))
        << "waited for: " << aExpected << "\nreceived:\n"
        << xPicture->lines();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KernelSourceTest, ::testing::ValuesIn(aChangeCases), [](const auto& rInfo) {
        std::string aName = rInfo.param.pName;
        std::replace(aName.begin(), aName.end(), ' ', '_');
        return aName;
    });

// A folder read for a client is watched while it is open; closed or
// disposed, it is watched no longer, unless someone still listens to it.
using KernelSourceWatchTest = KernelSourceFixture;

void closeFolder(const Reference<ucb::XContent>& xFolder, const std::string&)
{
    Reference<ucb::XCommandTaskProcessor> xProcessor(xFolder, Query);
    Reference<ucb::XCommandTask> xTask
        = xProcessor->createCommandTask(ucb::Command { u"close", -1, Any() }, {}, {});
    xTask->execute();
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
}

void disposeFolder(const Reference<ucb::XContent>&, const std::string& rPath)
{
    hierarchy::DesktopContent::findDesktopContent(fromUtf8(rPath)).pContent->dispose();
}

TEST_F(KernelSourceWatchTest, AClosedOrDisposedFolderIsWatchedNoLonger)
{
    ASSERT_TRUE(bIntervalSet);
    const std::string aDir = m_aTree.makeDir("home/opened");
    const int nBefore = kernelWatches();
    for (const auto& rEnd : { closeFolder, disposeFolder }) {
        Reference<ucb::XContent> xFolder = content(aDir);
        hierarchy::DesktopContent::findDesktopContent(fromUtf8(aDir)).pContent->updateMembers();
        EXPECT_EQ(kernelWatches(), nBefore + 1);
        rEnd(xFolder, aDir);
        EXPECT_EQ(kernelWatches(), nBefore);
    }

    Reference<ucb::XContent> xFolder = content(aDir);
    Reference<FolderPicture> xPicture = watch(aDir);
    closeFolder(xFolder, aDir);
    EXPECT_EQ(kernelWatches(), nBefore + 1);
    m_aTree.writeFile("home/opened/new.txt", "new");
    EXPECT_TRUE(xPicture->waitForLine("inserted file://" + aDir + "/new.txt", aPatience))
        << xPicture->lines();
}

// Another process changes the folder 10,000 times; the listener's picture
// ends equal to the directory, whether the kernel told every event or lost
// them all (each read then counts as an overflow, so every watched folder is
// read again).
class KernelSourceConvergenceTest : public KernelSourceFixture,
                                    public ::testing::WithParamInterface<bool> { };

TEST_P(KernelSourceConvergenceTest, NoChangeIsLost)
{
    const bool bOverflow = GetParam();
    hierarchy::DesktopKernelSource::setForcedOverflow(bOverflow);
    const std::string aDir = m_aTree.makeDir("home/busy");
    m_aTree.writeFile("home/busy/before.txt", "before");
    Reference<FolderPicture> xPicture = watch(aDir);

    ASSERT_TRUE(changeFromAnotherProcess(aDir, 10'000));
    const std::set<std::string> aOnDisk = namesIn(aDir);
    EXPECT_TRUE(xPicture->waitForPicture(aOnDisk, aConvergencePatience))
        << xPicture->picture().size() << " names in the picture, " << aOnDisk.size() << " on disk";
    hierarchy::DesktopKernelSource::setForcedOverflow(false);
}

INSTANTIATE_TEST_SUITE_P(Queue, KernelSourceConvergenceTest, ::testing::Values(false, true),
    [](const auto& rInfo) { return rInfo.param ? "overflowing" : "whole"; });

} // namespace
} // namespace com::kel::vona::test

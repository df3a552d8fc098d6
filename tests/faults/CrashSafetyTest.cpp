// The client killed at random moments while it replaces a file or moves one
// into a trash on another file system: afterwards each file is the old
// version or the new one, never a mix, and what a killed writer left behind is
// recognisable and gone after the next write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

constexpr int nRuns = 10;
constexpr std::size_t nFileSize = 24u << 20;
const char* const pScratch = "/dev/shm";

std::string readAll(const fs::path& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

void writeAll(const fs::path& rPath, const std::string& rBytes)
{
    std::ofstream aOut(rPath, std::ios::binary);
    aOut << rBytes;
}

std::string patterned(std::size_t nSize, unsigned nSeed)
{
    std::string aBytes(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i) {
        nSeed = nSeed * 1103515245u + 12345u;
        aBytes[i] = char(nSeed >> 16);
    }
    return aBytes;
}

std::vector<std::string> temporariesIn(const std::string& rFolder)
{
    std::vector<std::string> aFound;
    if (!fs::exists(rFolder))
        return aFound;
    for (const auto& rEntry : fs::directory_iterator(rFolder))
        if (rEntry.path().filename().string().rfind(".vona-tmp-", 0) == 0)
            aFound.push_back(rEntry.path().filename().string());
    return aFound;
}

// The client with its input from a file, killed after the delay unless it has
// ended by then; true when it was killed.
bool runAndKill(const std::vector<std::string>& rArguments, const std::string& rInput,
    std::chrono::microseconds aDelay)
{
    pid_t nPid = fork();
    if (nPid == 0) {
        int nIn = open(rInput.empty() ? "/dev/null" : rInput.c_str(), O_RDONLY);
        int nNull = open("/dev/null", O_WRONLY);
        dup2(nIn, STDIN_FILENO);
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
        execVdesk(rArguments);
    }
    std::this_thread::sleep_for(aDelay);
    bool bKilled = kill(nPid, SIGKILL) == 0;
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    return bKilled && WIFSIGNALED(nStatus);
}

int runToEnd(const std::vector<std::string>& rArguments, const std::string& rInput = "")
{
    pid_t nPid = fork();
    if (nPid == 0) {
        int nIn = open(rInput.empty() ? "/dev/null" : rInput.c_str(), O_RDONLY);
        dup2(nIn, STDIN_FILENO);
        execVdesk(rArguments);
    }
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// How many kills a loop must reach: a few in the suite, more in the reliability run.
int killsWanted()
{
    const char* pKills = std::getenv("VONA_CRASH_KILLS");
    return pKills && std::atoi(pKills) > 0 ? std::atoi(pKills) : 12;
}

// Files in each folder trashed across file systems: a few hundred in the suite.
int filesPerFolder()
{
    const char* pFiles = std::getenv("VONA_CRASH_FILES");
    return pFiles && std::atoi(pFiles) > 0 ? std::atoi(pFiles) : 300;
}

// What a trash holds after the next operation settled it.
struct TrashCount {
    int nOrphans = 0; // items in the trash that no finished entry names, and damaged records
    int nLeftovers = 0; // temporaries, operation locks, unfinished entries
};

TrashCount countTrash(const std::string& rTrash)
{
    TrashCount aCount;
    VdeskResult aList = runVdesk({ "--json", "trash" });
    EXPECT_EQ(aList.nExit, 0) << aList.aErr;
    for (const char* pState : { "\"state\":\"found\"", "\"state\":\"damaged\"" })
        for (std::size_t n = aList.aOut.find(pState); n != std::string::npos;
             n = aList.aOut.find(pState, n + 1))
            ++aCount.nOrphans;
    if (!fs::exists(rTrash))
        return aCount;
    for (const auto& rEntry : fs::recursive_directory_iterator(rTrash)) {
        std::string aName = rEntry.path().filename().string();
        if (aName.rfind(".vona-tmp-", 0) == 0 || aName.rfind(".vona-trash-op-", 0) == 0
            || aName.rfind(".vona-trash-index.", 0) == 0)
            ++aCount.nLeftovers;
    }
    std::string aIndex = readAll(rTrash + "/.vona-trash-index");
    for (std::size_t n = aIndex.find("pending\t"); n != std::string::npos;
         n = aIndex.find("pending\t", n + 1))
        ++aCount.nLeftovers;
    return aCount;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat aTree, aScratch;
        if (stat(m_aTree.root().c_str(), &aTree) != 0 || stat(pScratch, &aScratch) != 0
            || aTree.st_dev == aScratch.st_dev)
            GTEST_SKIP() << "no second file system at " << pScratch
                         << ": the copy path cannot be forced";
        std::string aTemplate = std::string(pScratch) + "/vona-crash-XXXXXX";
        ASSERT_NE(mkdtemp(aTemplate.data()), nullptr);
        m_aTrashParent = aTemplate;
        m_aTree.writeFile(
            "home/.config/vona/settings", "[Directories]\nTrash-Dir = " + m_aTrashParent + "\n");
        m_aDocs = m_aTree.makeDir("home/docs");
        m_aOld = patterned(nFileSize, 1);
        m_aNew = patterned(nFileSize, 2);
        std::random_device aDevice;
        m_nSeed = aDevice();
        m_aRandom.seed(m_nSeed);
    }

    void TearDown() override
    {
        if (!m_aTrashParent.empty())
            fs::remove_all(m_aTrashParent);
    }

    // A moment somewhere in the run of a complete operation.
    std::chrono::microseconds randomMoment(std::chrono::microseconds aWhole)
    {
        std::uniform_int_distribution<long long> aPick(0, aWhole.count());
        return std::chrono::microseconds(aPick(m_aRandom));
    }

    template <class F> std::chrono::microseconds timed(F&& rRun)
    {
        auto aStart = std::chrono::steady_clock::now();
        rRun();
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - aStart);
    }

    TempTree m_aTree;
    std::string m_aTrashParent;
    std::string m_aDocs;
    std::string m_aOld;
    std::string m_aNew;
    unsigned m_nSeed = 0;
    std::mt19937 m_aRandom;
};

} // namespace

TEST_F(CrashSafetyTest, AKilledPutLeavesTheOldOrTheNewFile)
{
    const std::string aTarget = m_aDocs + "/big";
    const std::string aInput = m_aTree.path("new-version");
    writeAll(aInput, m_aNew);
    writeAll(aTarget, m_aOld);
    auto aWhole = timed([&] { ASSERT_EQ(runToEnd({ "put", aTarget }, aInput), 0); });
    int nKilled = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        const std::string& rBefore = nRun % 2 ? m_aNew : m_aOld;
        writeAll(aTarget, rBefore);
        const std::string& rAfter = nRun % 2 ? m_aOld : m_aNew;
        writeAll(aInput, rAfter);
        nKilled += runAndKill({ "put", aTarget }, aInput, randomMoment(aWhole));
        std::string aNow = readAll(aTarget);
        EXPECT_TRUE(aNow == rBefore || aNow == rAfter)
            << "run " << nRun << " (seed " << m_nSeed << ") left " << aNow.size() << " mixed bytes";
    }
    std::cout << "killed " << nKilled << " of " << nRuns
              << " puts; leftovers: " << temporariesIn(m_aDocs).size() << std::endl;
    ASSERT_EQ(runToEnd({ "put", aTarget }, aInput), 0);
    EXPECT_EQ(readAll(aTarget), readAll(aInput));
    EXPECT_TRUE(temporariesIn(m_aDocs).empty())
        << "the next write leaves crashed writers' temporaries";
}

TEST_F(CrashSafetyTest, AKilledMoveToAnotherFileSystemLeavesTheFileWholeSomewhere)
{
    const std::string aTrashedDocs = m_aTrashParent + "/fsys-trash" + m_aDocs;
    writeAll(m_aDocs + "/probe", m_aOld);
    auto aWhole = timed([&] { ASSERT_EQ(runToEnd({ "rm", "--trash", m_aDocs + "/probe" }), 0); });
    ASSERT_EQ(readAll(aTrashedDocs + "/probe"), m_aOld);
    int nKilled = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        const std::string aName = "file" + std::to_string(nRun);
        const std::string& rBytes = nRun % 2 ? m_aNew : m_aOld;
        writeAll(m_aDocs + "/" + aName, rBytes);
        nKilled += runAndKill({ "rm", "--trash", m_aDocs + "/" + aName }, "", randomMoment(aWhole));
        bool bAtHome = fs::exists(m_aDocs + "/" + aName);
        bool bInTrash = fs::exists(aTrashedDocs + "/" + aName);
        EXPECT_TRUE(bAtHome || bInTrash)
            << "run " << nRun << " (seed " << m_nSeed << ") lost " << aName;
        if (bAtHome) {
            EXPECT_EQ(readAll(m_aDocs + "/" + aName), rBytes)
                << "run " << nRun << " cut the original";
        }
        if (bInTrash) {
            EXPECT_EQ(readAll(aTrashedDocs + "/" + aName), rBytes)
                << "run " << nRun << " made half a copy";
        }
        for (const std::string& rLeft : temporariesIn(aTrashedDocs))
            EXPECT_EQ(rLeft.rfind(".vona-tmp-", 0), 0u);
    }
    std::cout << "killed " << nKilled << " of " << nRuns
              << " moves; leftovers: " << temporariesIn(aTrashedDocs).size() << std::endl;
    writeAll(m_aDocs + "/last", m_aOld);
    ASSERT_EQ(runToEnd({ "rm", "--trash", m_aDocs + "/last" }), 0);
    EXPECT_EQ(readAll(aTrashedDocs + "/last"), m_aOld);
    EXPECT_TRUE(temporariesIn(aTrashedDocs).empty())
        << "the next move leaves crashed copies behind";
}

// A folder moved from another file system into the tree, the client killed
// at random moments: every file is whole in the source or in the complete
// copy at the destination (a kill during the removal leaves the rest of the
// source in place), never half made; the next transfer into the folder
// removes what killed copies left.
TEST_F(CrashSafetyTest, AKilledMoveAcrossFileSystemsKeepsTheSourceWhole)
{
    const std::string aDest = m_aTree.makeDir("home/dest");
    const std::vector<std::pair<std::string, std::string>> aFiles
        = { { "a", m_aOld.substr(0, 4u << 20) }, { "b", m_aNew.substr(0, 4u << 20) },
              { "sub/c", "c" }, { "sub/d", m_aOld.substr(0, 1u << 20) } };
    const auto makeItem = [&](const std::string& rItem) {
        fs::create_directories(rItem + "/sub");
        for (const auto& [rName, rBytes] : aFiles)
            writeAll(rItem + "/" + rName, rBytes);
    };
    makeItem(m_aTrashParent + "/probe");
    auto aWhole = timed([&] {
        ASSERT_EQ(runToEnd({ "mv", m_aTrashParent + "/probe", aDest }), 0);
    });
    int nKilled = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        const std::string aName = "item" + std::to_string(nRun);
        const std::string aSource = m_aTrashParent + "/" + aName;
        makeItem(aSource);
        nKilled += runAndKill({ "mv", aSource, aDest }, "", randomMoment(aWhole));
        const bool bCopied = fs::exists(aDest + "/" + aName);
        for (const auto& [rName, rBytes] : aFiles) {
            const std::string aAtSource = aSource + "/" + rName;
            if (fs::exists(aAtSource)) {
                EXPECT_EQ(readAll(aAtSource), rBytes) << "run " << nRun << " cut " << rName;
            } else {
                EXPECT_TRUE(bCopied)
                    << "run " << nRun << " (seed " << m_nSeed << ") lost " << rName;
            }
            if (bCopied) {
                EXPECT_EQ(readAll(aDest + "/" + aName + "/" + rName), rBytes)
                    << "run " << nRun << " put an incomplete copy in place";
            }
        }
    }
    std::cout << "killed " << nKilled << " of " << nRuns
              << " moves; leftovers: " << temporariesIn(aDest).size() << std::endl;
    makeItem(m_aTrashParent + "/last");
    ASSERT_EQ(runToEnd({ "mv", m_aTrashParent + "/last", aDest }), 0);
    EXPECT_FALSE(fs::exists(m_aTrashParent + "/last"));
    EXPECT_TRUE(temporariesIn(aDest).empty()) << "the next move leaves killed copies behind";
}

// Names that look like a writer's temporaries but are a user's files: copies
// (into the trash on another file system and back) and writes beside them
// leave them alone.
TEST_F(CrashSafetyTest, AUsersFilesNamedLikeTemporariesSurviveTrashRestoreAndPut)
{
    const char* const aLookAlikes[] = { ".vona-tmp-backup/thesis.txt", ".vona-tmp-notes",
        ".vona-tmp-AAAAAAAAAAAAAAAA-notes.txt", ".vona-tmp-0123456789abcdef-notes.txt" };
    for (const char* pName : aLookAlikes)
        m_aTree.writeFile(std::string("home/docs/") + pName, pName);
    m_aTree.writeFile("home/docs/item/photo.jpg", "photo");
    m_aTree.writeFile("home/docs/notes.txt", "old notes");
    const std::string aInput = m_aTree.writeFile("new-notes", "new notes");

    ASSERT_EQ(runToEnd({ "rm", "--trash", m_aDocs + "/item" }), 0);
    ASSERT_EQ(runToEnd({ "restore", m_aDocs + "/item" }), 0);
    ASSERT_EQ(runToEnd({ "put", m_aDocs + "/notes.txt" }, aInput), 0);

    for (const char* pName : aLookAlikes)
        EXPECT_EQ(readAll(m_aDocs + "/" + pName), pName);
    EXPECT_EQ(readAll(m_aDocs + "/item/photo.jpg"), "photo");
    EXPECT_EQ(readAll(m_aDocs + "/notes.txt"), "new notes");
}

// Re-pointing a link is killed at random moments: the link always points at
// the old target or the new one, and the next relink in the folder removes
// whatever the killed ones left.
TEST(RelinkCrashTest, AKilledRelinkLeavesALinkAndNoLeftovers)
{
    TempTree aTree;
    const std::string aFolder = aTree.makeDir("home/links");
    const std::string aLink = aFolder + "/" + std::string(240, 'l');
    const std::string aOld = aTree.makeDir("old"), aNew = aTree.makeDir("new");
    ASSERT_EQ(symlink(aOld.c_str(), aLink.c_str()), 0);
    const auto aStart = std::chrono::steady_clock::now();
    ASSERT_EQ(runToEnd({ "relink", aLink, aNew }), 0);
    const auto aWhole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - aStart);
    const int nKills
        = std::getenv("VONA_RELINK_KILLS") ? std::atoi(std::getenv("VONA_RELINK_KILLS")) : 20;
    std::mt19937 aRandom(std::random_device {}());
    std::uniform_int_distribution<long long> aPick(0, aWhole.count());
    int nKilled = 0;
    for (int nRun = 0; nRun < nKills; ++nRun) {
        const std::string& rTarget = nRun % 2 ? aOld : aNew;
        nKilled += runAndKill(
            { "relink", aLink, rTarget }, "", std::chrono::microseconds(aPick(aRandom)));
        const fs::path aNow = fs::read_symlink(aLink);
        EXPECT_TRUE(aNow == aOld || aNow == aNew) << "run " << nRun << " left " << aNow;
    }
    const std::size_t nLeft = temporariesIn(aFolder).size();
    ASSERT_EQ(runToEnd({ "relink", aLink, aOld }), 0);
    EXPECT_EQ(fs::read_symlink(aLink), aOld);
    const std::size_t nAfter = temporariesIn(aFolder).size();
    std::cout << "relink kills: " << nKilled << " of " << nKills << "; left by kills: " << nLeft
              << "; leftovers after the next relink: " << nAfter << std::endl;
    EXPECT_EQ(nAfter, 0u) << "the next relink leaves what killed ones left";
}

class TrashCrashTest : public CrashSafetyTest {
protected:
    enum class Killed { Trash, Restore };

    // Kills "rm --trash" (or "restore" of items trashed whole) of the items rMake makes until
    // killsWanted() kills landed, settles the trash with one more trash operation, and checks
    // that every file is whole at home or in the trash, never in both halves.
    void killLoop(const std::string& rWhat, const std::string& rTrashParent,
        const std::function<std::vector<std::string>(const std::string&)>& rMake,
        Killed eKilled = Killed::Trash)
    {
        // The desktop's layout names an item by its own name in "files".
        const std::string aTrash = m_bFreedesktop ? rTrashParent : rTrashParent + "/fsys-trash";
        auto placeOf = [&](const std::string& rItem) {
            return m_bFreedesktop ? aTrash + "/files/" + fs::path(rItem).filename().string()
                                  : aTrash + rItem;
        };
        auto killedRun = [&](const std::string& rItem) {
            if (eKilled == Killed::Trash)
                return std::vector<std::string> { "rm", "--trash", rItem };
            EXPECT_EQ(runToEnd({ "rm", "--trash", rItem }), 0) << rItem;
            return std::vector<std::string> { "restore", rItem };
        };
        rMake(m_aDocs + "/probe");
        std::vector<std::string> aProbeRun = killedRun(m_aDocs + "/probe");
        auto aWhole = timed([&] { ASSERT_EQ(runToEnd(aProbeRun), 0); });
        int nKilled = 0, nLost = 0, nRun = 0;
        std::vector<std::pair<std::string, std::vector<std::string>>> aItems;
        for (; nKilled < killsWanted() && nRun < 4 * killsWanted(); ++nRun) {
            std::string aItem = m_aDocs + "/item" + std::to_string(nRun);
            aItems.emplace_back(aItem, rMake(aItem));
            nKilled += runAndKill(killedRun(aItem), "", randomMoment(aWhole));
        }
        // The next operation settles what the killed ones left.
        rMake(m_aDocs + "/last");
        ASSERT_EQ(runToEnd({ "rm", "--trash", m_aDocs + "/last" }), 0);
        for (const auto& [rItem, rFiles] : aItems) {
            for (const std::string& rFile : rFiles) {
                bool bAtHome = fs::exists(rItem + rFile),
                     bInTrash = fs::exists(placeOf(rItem) + rFile);
                nLost += !bAtHome && !bInTrash;
                EXPECT_FALSE(bAtHome && bInTrash)
                    << rItem + rFile << ": the removal was not finished";
            }
        }
        TrashCount aCount = countTrash(aTrash);
        std::cout << rWhat << " kills: " << nKilled << " of " << nRun << " runs; lost: " << nLost
                  << "; orphans: " << aCount.nOrphans << "; leftovers: " << aCount.nLeftovers
                  << " (seed " << m_nSeed << ")" << std::endl;
        EXPECT_EQ(nLost, 0);
        EXPECT_EQ(aCount.nOrphans, 0);
        EXPECT_EQ(aCount.nLeftovers, 0);
    }

    // A file of 4 KiB, the item of the loops on one file system.
    std::vector<std::string> makeFile(const std::string& rItem)
    {
        writeAll(rItem, m_aOld.substr(0, 4096));
        return { "" };
    }

    // A folder of filesPerFolder() files in two levels, the item of the loops across file
    // systems.
    std::vector<std::string> makeFolder(const std::string& rItem)
    {
        std::vector<std::string> aFiles;
        fs::create_directories(rItem + "/sub");
        for (int i = 0; i < filesPerFolder(); ++i) {
            std::string aName = (i % 2 ? "/sub/f" : "/f") + std::to_string(i);
            writeAll(rItem + aName, "file " + std::to_string(i));
            aFiles.push_back(aName);
        }
        return aFiles;
    }

    // The desktop's home trash, on the tree's own file system.
    std::string freedesktopTrash()
    {
        m_bFreedesktop = true;
        m_aTree.writeFile("home/.config/vona/settings", "Trash-Layout = freedesktop\n");
        return m_aTree.path("home/.local/share/Trash");
    }

    // Kills "trash --empty" after each trash of a folder until killsWanted() kills landed; the
    // folders are in rTrash at rPlaceOf(name).
    void killEmptying(const std::string& rWhat, const std::string& rTrash,
        const std::function<std::string(const std::string&)>& rPlaceOf);

    // A trash on the tree's own file system.
    std::string sameDeviceTrash()
    {
        std::string aParent = m_aTree.makeDir("sametrash");
        m_aTree.writeFile(
            "home/.config/vona/settings", "[Directories]\nTrash-Dir = " + aParent + "\n");
        return aParent;
    }

    bool m_bFreedesktop = false;
};

TEST_F(TrashCrashTest, KillingATrashOnOneFileSystemLosesAndLeavesNothing)
{
    killLoop("trash", sameDeviceTrash(), [&](const std::string& rItem) { return makeFile(rItem); });
}

TEST_F(TrashCrashTest, KillingATrashAcrossFileSystemsLosesAndLeavesNothing)
{
    killLoop("cross-device trash", m_aTrashParent,
        [&](const std::string& rItem) { return makeFolder(rItem); });
}

TEST_F(TrashCrashTest, KillingARestoreOnOneFileSystemLosesAndLeavesNothing)
{
    killLoop(
        "restore", sameDeviceTrash(), [&](const std::string& rItem) { return makeFile(rItem); },
        Killed::Restore);
}

TEST_F(TrashCrashTest, KillingARestoreAcrossFileSystemsLosesAndLeavesNothing)
{
    killLoop(
        "cross-device restore", m_aTrashParent,
        [&](const std::string& rItem) { return makeFolder(rItem); }, Killed::Restore);
}

// Emptying the trash killed at random moments, in both layouts: after each kill the next trash
// command settles what it left, and every item is then gone with its record or still in the trash
// and listed, never on disk without its record; nothing is left over.
TEST_F(TrashCrashTest, KillingAnEmptyingOfTheTrashLeavesNoItemUnlisted)
{
    const std::string aTrash = sameDeviceTrash() + "/fsys-trash";
    killEmptying(
        "purge", aTrash, [&](const std::string& rName) { return aTrash + m_aDocs + "/" + rName; });
}

TEST_F(TrashCrashTest, KillingAnEmptyingOfTheDesktopTrashLeavesNoItemUnlisted)
{
    const std::string aTrash = freedesktopTrash();
    killEmptying("desktop purge", aTrash,
        [&](const std::string& rName) { return aTrash + "/files/" + rName; });
}

void TrashCrashTest::killEmptying(const std::string& rWhat, const std::string& rTrash,
    const std::function<std::string(const std::string&)>& rPlaceOf)
{
    const std::vector<std::string> aEmpty { "--answer", "approve", "trash", "--empty" };
    const int nFiles = std::max(filesPerFolder() / 8, 8);
    auto trashed = [&](const std::string& rName) {
        std::string aItem = m_aDocs + "/" + rName;
        std::filesystem::create_directories(aItem);
        for (int i = 0; i < nFiles; ++i)
            writeAll(aItem + (i % 2 ? "/f" : "/g") + std::to_string(i), "file");
        EXPECT_EQ(runToEnd({ "rm", "--trash", aItem }), 0) << aItem;
        return rPlaceOf(rName);
    };
    trashed("probe");
    auto aWhole = timed([&] { ASSERT_EQ(runToEnd(aEmpty), 0); });
    int nKilled = 0, nRun = 0, nUnlisted = 0, nLeft = 0, nPartly = 0;
    for (; nKilled < killsWanted() && nRun < 4 * killsWanted(); ++nRun) {
        std::string aPlace = trashed("item" + std::to_string(nRun));
        nKilled += runAndKill(aEmpty, "", randomMoment(aWhole));
        VdeskResult aList = runVdesk({ "--json", "trash" });
        ASSERT_EQ(aList.nExit, 0) << aList.aErr;
        bool bThere = fs::exists(fs::symlink_status(aPlace));
        nLeft += bThere;
        nPartly += bThere && std::distance(fs::directory_iterator(aPlace), {}) < nFiles;
        bool bListed = aList.aOut.find("\"url\":\"file://" + aPlace + "\"") != std::string::npos;
        nUnlisted += bThere && !bListed;
        EXPECT_FALSE(bListed && !bThere) << aPlace << " is listed but gone";
        ASSERT_EQ(runToEnd(aEmpty), 0) << "what the kill left goes with the next emptying";
    }
    TrashCount aCount = countTrash(rTrash);
    std::cout << rWhat << " kills: " << nKilled << " of " << nRun << " runs; lost: " << nUnlisted
              << "; orphans: " << aCount.nOrphans << "; leftovers: " << aCount.nLeftovers
              << " (items the kill left, listed: " << nLeft
              << ", of them partly removed: " << nPartly << "; seed " << m_nSeed << ")"
              << std::endl;
    EXPECT_EQ(nUnlisted, 0) << "an item in the trash without its record";
    EXPECT_EQ(aCount.nOrphans, 0);
    EXPECT_EQ(aCount.nLeftovers, 0);
    EXPECT_EQ(runVdesk({ "trash" }).aOut, "");
}

TEST_F(TrashCrashTest, KillingATrashInTheDesktopsLayoutLosesAndLeavesNothing)
{
    killLoop("desktop layout trash", freedesktopTrash(),
        [&](const std::string& rItem) { return makeFile(rItem); });
}

TEST_F(TrashCrashTest, KillingARestoreInTheDesktopsLayoutLosesAndLeavesNothing)
{
    killLoop(
        "desktop layout restore", freedesktopTrash(),
        [&](const std::string& rItem) { return makeFile(rItem); }, Killed::Restore);
}

TEST_F(CrashSafetyTest, AWriterInTheFolderDuringATrashAcrossFileSystemsLosesNothing)
{
    const std::string aFolder = m_aDocs + "/busy";
    const std::string aTrashed = m_aTrashParent + "/fsys-trash" + aFolder;
    constexpr int nFiles = 3000;
    fs::create_directories(aFolder);
    for (int i = 0; i < 200; ++i)
        writeAll(aFolder + "/old" + std::to_string(i), "old");
    // A second process keeps adding files while the client trashes the folder.
    // It notes each file it made (one byte per file, 1 when made) outside the folder.
    const std::string aMade = m_aTree.path("made");
    pid_t nWriter = fork();
    if (nWriter == 0) {
        int nLog = ::open(aMade.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (int i = 0; i < nFiles; ++i) {
            std::string aName = aFolder + "/new" + std::to_string(i);
            int nFd = ::open(aName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (nFd >= 0)
                ::close(nFd);
            char cMade = nFd >= 0 ? '1' : '0';
            if (::write(nLog, &cMade, 1) != 1)
                _exit(1);
        }
        _exit(0);
    }
    int nExit = runToEnd({ "rm", "--trash", aFolder });
    int nStatus = 0;
    waitpid(nWriter, &nStatus, 0);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    const std::string aLog = readAll(aMade);
    ASSERT_EQ(aLog.size(), std::size_t(nFiles));
    int nLost = 0, nLeft = 0;
    for (int i = 0; i < nFiles; ++i) {
        std::string aName = "/new" + std::to_string(i);
        bool bInPlace = fs::exists(aFolder + aName);
        nLeft += bInPlace;
        nLost += aLog[i] == '1' && !bInPlace && !fs::exists(aTrashed + aName);
    }
    for (int i = 0; i < 200; ++i) {
        std::string aName = "/old" + std::to_string(i);
        EXPECT_TRUE(fs::exists(aFolder + aName) || fs::exists(aTrashed + aName)) << aName;
    }
    std::cout << "writer during trash: " << nLeft << " files left in place, " << nLost
              << " lost; exit " << nExit << std::endl;
    EXPECT_EQ(nLost, 0);
    EXPECT_EQ(nExit, nLeft > 0 ? 1 : 0) << "what stayed in place ends the task aborted";
}

namespace {

// The size of the large file of the big kill loop, in MiB: small in the suite, 512 in the
// reliability run.
std::uintmax_t bigMebibytes()
{
    const char* pSize = std::getenv("VONA_BIG_TRASH_MIB");
    return pSize && std::atoi(pSize) > 0 ? std::uintmax_t(std::atoi(pSize)) : 8;
}

int bigKillsWanted()
{
    const char* pKills = std::getenv("VONA_BIG_TRASH_KILLS");
    return pKills && std::atoi(pKills) > 0 ? std::atoi(pKills) : 4;
}

// The bytes of the temporaries (partial copies and their locks) below a folder.
std::uintmax_t temporaryBytes(const std::string& rFolder)
{
    std::uintmax_t nBytes = 0;
    if (!fs::exists(rFolder))
        return nBytes;
    for (const auto& rEntry : fs::recursive_directory_iterator(rFolder)) {
        bool bOurs = rEntry.path().filename().string().rfind(".vona-tmp-", 0) == 0;
        if (bOurs && rEntry.is_directory()) {
            for (const auto& rInner : fs::recursive_directory_iterator(rEntry.path()))
                nBytes += rInner.is_regular_file() ? rInner.file_size() : 0;
        } else if (bOurs && rEntry.is_regular_file()) {
            nBytes += rEntry.file_size();
        }
    }
    return nBytes;
}

} // namespace

// A large file moved across file systems into the trash and back, killed at random moments of the
// copy: the file is always whole at home or in the trash, and after one settling (the next trash
// command) not one byte of a partial copy is left, in the trash or in the user's folder.
TEST_F(TrashCrashTest, KillingALargeCrossDeviceTrashAndRestoreLeavesNoBytesAfterOneSettling)
{
    const std::string aBig = m_aDocs + "/big";
    const std::string aTrash = m_aTrashParent + "/fsys-trash";
    const std::uintmax_t nSize = bigMebibytes() << 20;
    {
        std::ofstream aOut(aBig, std::ios::binary);
        const std::string aMebibyte = patterned(1u << 20, 3);
        for (std::uintmax_t i = 0; i < bigMebibytes(); ++i)
            aOut << aMebibyte;
    }
    auto aTrashTime = timed([&] { ASSERT_EQ(runToEnd({ "rm", "--trash", aBig }), 0); });
    auto aRestoreTime = timed([&] { ASSERT_EQ(runToEnd({ "restore", aBig }), 0); });
    int nKilled = 0, nRun = 0;
    std::uintmax_t nLeftByKills = 0, nLeftAfterSettling = 0;
    for (; nKilled < bigKillsWanted() && nRun < 4 * bigKillsWanted(); ++nRun) {
        const bool bAtHome = fs::exists(aBig);
        if (bAtHome)
            nKilled += runAndKill({ "rm", "--trash", aBig }, "", randomMoment(aTrashTime));
        else
            nKilled += runAndKill({ "restore", aBig }, "", randomMoment(aRestoreTime));
        nLeftByKills += temporaryBytes(aTrash) + temporaryBytes(m_aDocs);
        ASSERT_EQ(runVdesk({ "trash" }).nExit, 0);
        nLeftAfterSettling += temporaryBytes(aTrash) + temporaryBytes(m_aDocs);
        const std::string aPlace = aTrash + aBig;
        const bool bHome = fs::exists(aBig), bTrash = fs::exists(aPlace);
        ASSERT_TRUE(bHome != bTrash)
            << "run " << nRun << ": at home " << bHome << ", in the trash " << bTrash;
        EXPECT_EQ(fs::file_size(bHome ? aBig : aPlace), nSize) << "run " << nRun;
    }
    std::cout << "large cross-device trash and restore (" << bigMebibytes()
              << " MiB) kills: " << nKilled << " of " << nRun
              << " runs; bytes left by the kills: " << nLeftByKills
              << "; after one settling: " << nLeftAfterSettling << " (seed " << m_nSeed << ")"
              << std::endl;
    EXPECT_EQ(nLeftAfterSettling, 0u);
}

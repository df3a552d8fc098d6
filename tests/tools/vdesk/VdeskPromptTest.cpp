// vdesk asking on a terminal, offering only the answers the request allows, and its progress bar.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

// Runs the client on a terminal of its own; each time the prompt text shows
// again, types the next answer. Returns everything it showed and its exit code.
std::string runOnTerminal(const std::vector<std::string>& rArguments, const std::string& rPrompt,
    const std::vector<std::string>& rAnswers, int& rExit)
{
    int nTerminal = -1;
    pid_t nChild = forkpty(&nTerminal, nullptr, nullptr, nullptr);
    if (nChild == 0) {
        execVdesk(rArguments);
    }
    std::string aShown;
    std::size_t nAnswered = 0;
    std::size_t nSearchFrom = 0;
    char aBuffer[4096];
    for (;;) {
        ssize_t nRead = read(nTerminal, aBuffer, sizeof aBuffer);
        if (nRead <= 0)
            break; // the client has gone and the terminal has closed
        aShown.append(aBuffer, std::size_t(nRead));
        for (std::size_t nAt; nAnswered < rAnswers.size()
             && (nAt = aShown.find(rPrompt, nSearchFrom)) != std::string::npos;) {
            nSearchFrom = nAt + rPrompt.size();
            std::string aLine = rAnswers[nAnswered++] + "\n";
            EXPECT_EQ(write(nTerminal, aLine.data(), aLine.size()), ssize_t(aLine.size()));
        }
    }
    close(nTerminal);
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    rExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return aShown;
}

} // namespace

// An answer that is not offered is asked again.
TEST(VdeskPromptTest, AsksOnATerminalWithTheOfferedAnswersOnly)
{
    const std::vector<std::vector<std::string>> aAnswerings { { "a" }, { "x", "a" } };
    for (const std::vector<std::string>& rAnswers : aAnswerings) {
        SCOPED_TRACE(rAnswers.front());
        TempTree aTree;
        std::string aDocs = aTree.makeDir("home/docs");
        aTree.writeFile("home/docs/a.txt", "mine");
        aTree.writeFile("home/docs/sub/a.txt", "theirs");
        int nExit = -1;
        std::string aShown
            = runOnTerminal({ "mv", aDocs + "/a.txt", aDocs + "/sub" }, "? ", rAnswers, nExit);
        EXPECT_NE(aShown.find("cannot move " + aDocs + "/a.txt into " + aDocs + "/sub"),
            std::string::npos)
            << aShown;
        const std::string aQuestion = "[a]bort? ";
        std::size_t nAsked = 0;
        for (std::size_t nAt = aShown.find(aQuestion); nAt != std::string::npos;
             nAt = aShown.find(aQuestion, nAt + aQuestion.size()))
            ++nAsked;
        EXPECT_EQ(nAsked, rAnswers.size()) << aShown;
        EXPECT_EQ(aShown.find("[r]etry"), std::string::npos) << aShown;
        EXPECT_EQ(nExit, 1);
        EXPECT_EQ(aTree.readFile("home/docs/sub/a.txt"), "theirs");
        EXPECT_EQ(aTree.readFile("home/docs/a.txt"), "mine");
    }
}

// A bar is for data that takes a while: a few bytes are shown as they are.
TEST(VdeskPromptTest, ASmallFileIsShownWithoutAProgressBar)
{
    TempTree aTree;
    aTree.writeFile("home/small.txt", "seven b");
    int nExit = -1;
    std::string aShown = runOnTerminal({ "cat", aTree.home() + "/small.txt" }, "? ", {}, nExit);
    EXPECT_EQ(nExit, 0);
    EXPECT_EQ(aShown, "seven b");
}

TEST(VdeskPromptTest, EmptyingTheTrashAsksAndShowsTheProgressOfALargeItem)
{
    TempTree aTree;
    aTree.writeFile("home/big", std::string(2u << 20, 'x'));
    ASSERT_EQ(runVdesk({ "rm", "--trash", aTree.home() + "/big" }).nExit, 0);
    for (const char* pAnswer : { "d", "a" }) {
        SCOPED_TRACE(pAnswer);
        int nExit = -1;
        std::string aShown = runOnTerminal({ "trash", "--empty" }, "? ", { pAnswer }, nExit);
        EXPECT_NE(aShown.find("delete 1 item (2.0 MiB) in the trash for good. [a]pprove, "
                              "[d]isapprove? "),
            std::string::npos)
            << aShown;
        bool bApproved = std::string(pAnswer) == "a";
        EXPECT_EQ(nExit, bApproved ? 0 : 1);
        EXPECT_EQ(aShown.find("deleting [") != std::string::npos, bApproved) << aShown;
        EXPECT_EQ(runVdesk({ "trash" }).aOut.empty(), bApproved);
    }
}

// Ctrl-C while a bar is on the terminal: the bar's line is cleared before the client says
// that it stops, and what was copied goes.
TEST(VdeskPromptTest, AnInterruptClearsTheProgressBarsLineFirst)
{
    TempTree aTree;
    for (int n = 0; n < 64; ++n)
        aTree.writeFile("home/album/" + std::to_string(n), std::string(1u << 20, 'x'));
    const std::string aDest = aTree.makeDir("home/dest");
    int nTerminal = -1;
    pid_t nChild = forkpty(&nTerminal, nullptr, nullptr, nullptr);
    if (nChild == 0)
        execVdesk({ "cp", aTree.home() + "/album", aDest });
    std::string aShown;
    bool bInterrupted = false;
    char aBuffer[4096];
    for (ssize_t nRead; (nRead = read(nTerminal, aBuffer, sizeof aBuffer)) > 0;) {
        aShown.append(aBuffer, std::size_t(nRead));
        if (!bInterrupted && aShown.find(" MiB") != std::string::npos) {
            ::kill(nChild, SIGINT);
            bInterrupted = true;
        }
    }
    close(nTerminal);
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    const std::size_t nSaid = aShown.find("vdesk: interrupted, stopping");
    if (nSaid == std::string::npos)
        GTEST_SKIP() << "the copy was over before the interrupt: " << aShown;
    EXPECT_EQ(aShown.substr(0, nSaid).rfind("\r\033[K"), nSaid - 4) << aShown;
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    EXPECT_FALSE(std::filesystem::exists(aDest + "/album"));
}

// The question names the size with its unit, also for a few bytes.
TEST(VdeskPromptTest, EmptyingTheTrashNamesTheSizeWithItsUnit)
{
    TempTree aTree;
    aTree.writeFile("home/small", "seven b");
    ASSERT_EQ(runVdesk({ "rm", "--trash", aTree.home() + "/small" }).nExit, 0);
    VdeskResult aResult = runVdesk({ "--json", "--answer", "approve", "trash", "--empty" });
    EXPECT_EQ(aResult.nExit, 0) << aResult.aErr;
    EXPECT_NE(aResult.aOut.find("\"reason\":\"delete 1 item (7 B) in the trash for good\""),
        std::string::npos)
        << aResult.aOut;
}

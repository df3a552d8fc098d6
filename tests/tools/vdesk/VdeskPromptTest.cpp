// vdesk asking on a terminal, offering only the answers the request allows, and its progress bar.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

// Runs the client on a terminal of its own; whenever its output ends with the
// prompt text, types the answer. Returns everything it showed and its exit code.
std::string runOnTerminal(const std::vector<std::string>& rArguments, const std::string& rPrompt,
    const std::string& rAnswer, int& rExit)
{
    int nTerminal = -1;
    pid_t nChild = forkpty(&nTerminal, nullptr, nullptr, nullptr);
    if (nChild == 0) {
        execVdesk(rArguments);
    }
    std::string aShown;
    bool bAnswered = false;
    char aBuffer[4096];
    for (;;) {
        ssize_t nRead = read(nTerminal, aBuffer, sizeof aBuffer);
        if (nRead <= 0)
            break; // the client has gone and the terminal has closed
        aShown.append(aBuffer, std::size_t(nRead));
        if (!bAnswered && aShown.find(rPrompt) != std::string::npos) {
            bAnswered = true;
            std::string aLine = rAnswer + "\n";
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

TEST(VdeskPromptTest, AsksOnATerminalWithTheOfferedAnswersOnly)
{
    TempTree aTree;
    std::string aDocs = aTree.makeDir("home/docs");
    aTree.writeFile("home/docs/a.txt", "mine");
    aTree.writeFile("home/docs/sub/a.txt", "theirs");
    int nExit = -1;
    std::string aShown
        = runOnTerminal({ "mv", aDocs + "/a.txt", aDocs + "/sub" }, "? ", "a", nExit);
    EXPECT_NE(
        aShown.find("cannot move " + aDocs + "/a.txt into " + aDocs + "/sub"), std::string::npos)
        << aShown;
    EXPECT_NE(aShown.find("[a]bort? "), std::string::npos) << aShown;
    EXPECT_EQ(aShown.find("[r]etry"), std::string::npos) << aShown;
    EXPECT_EQ(nExit, 1);
    EXPECT_EQ(aTree.readFile("home/docs/sub/a.txt"), "theirs");
    EXPECT_EQ(aTree.readFile("home/docs/a.txt"), "mine");
}

TEST(VdeskPromptTest, EmptyingTheTrashAsksAndShowsTheProgressOfALargeItem)
{
    TempTree aTree;
    aTree.writeFile("home/big", std::string(2u << 20, 'x'));
    ASSERT_EQ(runVdesk({ "rm", "--trash", aTree.home() + "/big" }).nExit, 0);
    for (const char* pAnswer : { "d", "a" }) {
        SCOPED_TRACE(pAnswer);
        int nExit = -1;
        std::string aShown = runOnTerminal({ "trash", "--empty" }, "? ", pAnswer, nExit);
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

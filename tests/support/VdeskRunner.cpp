// Running the built client from tests.
#include "support/VdeskRunner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace com::kel::vona::test {

namespace {

// mkstemp writes the unique name over the X's in aName. The file stays on disk after the return,
// and the caller has to unlink it.
std::string makeFile(const std::string& rContents)
{
    char aName[] = "/tmp/vdesk-test-XXXXXX";
    int nDescriptor = mkstemp(aName);
    if (nDescriptor < 0
        || write(nDescriptor, rContents.data(), rContents.size()) != ssize_t(rContents.size()))
        throw std::runtime_error("cannot make a file for the client");
    close(nDescriptor);
    return aName;
}

// Gives "" for a file that cannot be opened, the same as for an empty one.
std::string readFile(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

} // namespace

void execVdesk(const std::vector<std::string>& rArguments)
{
    std::string aProgram = VONA_TEST_BINDIR "/vdesk";
    // The pointers borrow from aProgram and rArguments, which outlive the call; execv needs the
    // null at the end.
    std::vector<char*> aArgv { aProgram.data() };
    for (const auto& rArgument : rArguments)
        aArgv.push_back(const_cast<char*>(rArgument.c_str()));
    aArgv.push_back(nullptr);
    execv(aProgram.c_str(), aArgv.data());
    // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from the
    // test process, which would otherwise run or be flushed twice.
    _exit(127);
}

VdeskProcess::VdeskProcess(const std::vector<std::string>& rArguments, const std::string& rInput)
    : m_aOutName(makeFile(""))
    , m_aErrName(makeFile(""))
    , m_aInName(makeFile(rInput))
{
    // The files exist before the fork, so parent and child know the same names.
    m_nPid = fork();
    if (m_nPid == 0) {
        dup2(open(m_aInName.c_str(), O_RDONLY), STDIN_FILENO);
        dup2(open(m_aOutName.c_str(), O_WRONLY), STDOUT_FILENO);
        dup2(open(m_aErrName.c_str(), O_WRONLY), STDERR_FILENO);
        execVdesk(rArguments);
    }
}

VdeskProcess::~VdeskProcess()
{
    // Waits for a client still running, so no zombie is left and its files stay until it has
    // ended.
    if (m_nPid > 0)
        wait();
    unlink(m_aOutName.c_str());
    unlink(m_aErrName.c_str());
    unlink(m_aInName.c_str());
}

std::string VdeskProcess::outputSoFar() const { return readFile(m_aOutName); }

bool VdeskProcess::waitForOutput(const std::string& rText) const
{
    return waitForText(m_aOutName, rText);
}

bool VdeskProcess::waitForError(const std::string& rText) const
{
    return waitForText(m_aErrName, rText);
}

bool VdeskProcess::waitForText(const std::string& rFile, const std::string& rText) const
{
    // Polls without a deadline of its own: the test's timeout is the limit.
    while (readFile(rFile).find(rText) == std::string::npos) {
        // Gives 0 while the client runs. Once it has ended, the file is read again, as the text
        // may have arrived between the last look and the end.
        if (waitpid(m_nPid, nullptr, WNOHANG) != 0)
            return readFile(rFile).find(rText) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void VdeskProcess::signal(int nSignal) const
{
    // After wait() the pid is -1, and kill(-1) would signal every process this user may signal.
    if (m_nPid > 0)
        ::kill(m_nPid, nSignal);
}

VdeskResult VdeskProcess::wait()
{
    int nStatus = 0;
    waitpid(m_nPid, &nStatus, 0);
    // Tells the destructor and signal() that there is no process left.
    m_nPid = -1;
    VdeskResult aResult;
    // Death by a signal counts as in a shell: SIGINT (2) gives 130.
    aResult.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    aResult.aOut = readFile(m_aOutName);
    aResult.aErr = readFile(m_aErrName);
    return aResult;
}

VdeskResult runVdesk(const std::vector<std::string>& rArguments, const std::string& rInput)
{
    // The temporary lives to the end of the statement, so the output is read before its destructor
    // removes the files.
    return VdeskProcess(rArguments, rInput).wait();
}

VdeskResult runVdeskAs(const std::string& rUser, const std::vector<std::string>& rEnvironment,
    const std::vector<std::string>& rArguments)
{
    // The command line nests: setpriv changes the user and starts env, which takes the NAME=VALUE
    // words up to the first other word and starts the client.
    std::vector<std::string> aLine { "setpriv", "--reuid", rUser, "--regid", rUser,
        "--clear-groups", "env" };
    aLine.insert(aLine.end(), rEnvironment.begin(), rEnvironment.end());
    aLine.push_back(VONA_TEST_BINDIR "/vdesk");
    aLine.insert(aLine.end(), rArguments.begin(), rArguments.end());
    const std::string aOut = makeFile("");
    const std::string aErr = makeFile("");
    const pid_t nChild = fork();
    if (nChild == 0) {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(open(aOut.c_str(), O_WRONLY), STDOUT_FILENO);
        dup2(open(aErr.c_str(), O_WRONLY), STDERR_FILENO);
        std::vector<char*> aArgv;
        for (auto& rWord : aLine)
            aArgv.push_back(rWord.data());
        aArgv.push_back(nullptr);
        // Unlike execVdesk this searches PATH, as setpriv is given without a folder.
        execvp(aArgv[0], aArgv.data());
        _exit(127);
    }
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    // A client ended by a signal gives -1 here, not 128 plus the signal as in wait().
    VdeskResult aResult { WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, readFile(aOut),
        readFile(aErr) };
    unlink(aOut.c_str());
    unlink(aErr.c_str());
    return aResult;
}

// A final line break adds no empty line: "a\nb\n" gives two lines. Empty lines in between are
// kept, so "a\n\nb" gives three.
std::vector<std::string> linesOf(const std::string& rText)
{
    std::vector<std::string> aLines;
    std::istringstream aStream(rText);
    for (std::string aLine; std::getline(aStream, aLine);)
        aLines.push_back(aLine);
    return aLines;
}

} // namespace com::kel::vona::test

#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace com::kel::vona::test {

struct VdeskResult {
    int nExit = -1;
    std::string aOut;
    std::string aErr;
};

// The built client, started with the given arguments and standard input in
// the current environment (which a TempTree has pointed at a private home).
// Its output goes to files, so that large outputs cannot block it.
class VdeskProcess {
public:
    explicit VdeskProcess(
        const std::vector<std::string>& rArguments, const std::string& rInput = "");
    ~VdeskProcess();
    VdeskProcess(const VdeskProcess&) = delete;
    VdeskProcess& operator=(const VdeskProcess&) = delete;

    // What it has written to standard output so far.
    std::string outputSoFar() const;
    // Waits until standard output holds the text (or the process ended).
    bool waitForOutput(const std::string& rText) const;
    // The same for standard error.
    bool waitForError(const std::string& rText) const;
    VdeskResult wait();
    // Sends the running client a signal (a user's Ctrl-C, say).
    void signal(int nSignal) const;

private:
    bool waitForText(const std::string& rFile, const std::string& rText) const;

    pid_t m_nPid = -1;
    std::string m_aOutName;
    std::string m_aErrName;
    std::string m_aInName;
};

// In a child process: becomes the built client with the given arguments (exit code 127 when it
// cannot be started).
[[noreturn]] void execVdesk(const std::vector<std::string>& rArguments);

VdeskResult runVdesk(const std::vector<std::string>& rArguments, const std::string& rInput = "");

// The built client as another user (setpriv: uid and gid rUser, no groups), with only the given
// environment (NAME=VALUE) added, standard input empty.
VdeskResult runVdeskAs(const std::string& rUser, const std::vector<std::string>& rEnvironment,
    const std::vector<std::string>& rArguments);

// The lines of a text.
std::vector<std::string> linesOf(const std::string& rText);

} // namespace com::kel::vona::test

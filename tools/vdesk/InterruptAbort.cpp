// Ctrl-C as an abort of the running task.
#include "InterruptAbort.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Progress.hpp"

namespace vdesk {

namespace {

// Turns SIGINT into an abort of the task by way of a pipe: the handler writes one byte, and a
// watcher thread reads it and makes the calls that a signal handler must not make. The destructor
// sends the other byte through the same pipe to end the watcher.
constexpr char INTERRUPTED = 'i';
constexpr char FINISHED = 'f';

// Where the signal handler reports; a handler may only write.
std::atomic<int> s_nReportFd { -1 };
struct sigaction s_aPrevious;

void onInterrupt(int)
{
    const int nFd = s_nReportFd.load();
    if (nFd >= 0)
        (void)!::write(nFd, &INTERRUPTED, 1);
}

} // namespace

InterruptAbort::InterruptAbort(const vona::Reference<vona::ucb::XContentTask>& xTask)
{
    if (::pipe2(m_aPipe, O_CLOEXEC) != 0)
        return;
    // Set before the handler is installed, so that the first signal already finds the pipe.
    s_nReportFd = m_aPipe[1];
    struct sigaction aAction = {};
    aAction.sa_handler = onInterrupt;
    aAction.sa_flags = SA_RESETHAND; // the second Ctrl-C ends the client
    sigemptyset(&aAction.sa_mask);
    ::sigaction(SIGINT, &aAction, &s_aPrevious);
    m_aWatcher = std::thread(&InterruptAbort::watch, this, xTask);
}

InterruptAbort::~InterruptAbort()
{
    // Without a pipe no watcher was started and SIGINT was left as it was: nothing to undo.
    if (!m_aWatcher.joinable())
        return;
    ::sigaction(SIGINT, &s_aPrevious, nullptr);
    (void)!::write(m_aPipe[1], &FINISHED, 1);
    m_aWatcher.join();
    // Withdrawn before the close, since the descriptor's number may be given out again.
    s_nReportFd = -1;
    ::close(m_aPipe[0]);
    ::close(m_aPipe[1]);
}

void InterruptAbort::watch(vona::Reference<vona::ucb::XContentTask> xTask)
{
    for (char cWhat = 0; cWhat != FINISHED;) {
        // Cleared so that a read cut short by a signal (EINTR) does not act on the previous byte
        // again.
        cWhat = 0;
        if (::read(m_aPipe[0], &cWhat, 1) <= 0 && errno != EINTR)
            return;
        if (cWhat == INTERRUPTED) {
            xTask->abort();
            Progress::stopDrawing();
            std::fputs("vdesk: interrupted, stopping\n", stderr);
        }
    }
}

} // namespace vdesk

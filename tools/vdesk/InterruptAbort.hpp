#pragma once

#include <com/kel/vona/ucb.hpp>

#include <thread>

namespace vdesk {

// While it lives, Ctrl-C (SIGINT) aborts the task instead of ending the
// client, so that the task can clean up after itself (a copy under way
// removes its temporary), and says so on standard error; a second Ctrl-C
// ends the client as usual.
class InterruptAbort {
public:
    explicit InterruptAbort(const vona::Reference<vona::ucb::XContentTask>& xTask);
    ~InterruptAbort();
    InterruptAbort(const InterruptAbort&) = delete;
    InterruptAbort& operator=(const InterruptAbort&) = delete;

private:
    void watch(vona::Reference<vona::ucb::XContentTask> xTask);

    int m_aPipe[2] = { -1, -1 };
    std::thread m_aWatcher;
};

} // namespace vdesk

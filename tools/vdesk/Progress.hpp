#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vdesk {

// A progress bar on standard error, drawn only when it is a terminal.
class Progress {
public:
    Progress(std::string aLabel, std::uint64_t nTotal);
    ~Progress();

    void advance(std::uint64_t nBytes);

private:
    void draw();

    std::string m_aLabel;
    std::uint64_t m_nTotal;
    std::uint64_t m_nDone = 0;
    bool m_bShown;
    std::chrono::steady_clock::time_point m_aLastDraw;
};

} // namespace vdesk

#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vdesk {

// A progress bar on standard error, drawn only when it is a terminal and the
// work is large (1 MiB) or long (1 s); its line is cleared at the end.
class Progress {
public:
    Progress(std::string aLabel, std::uint64_t nTotal);
    ~Progress();

    void advance(std::uint64_t nBytes);
    // The work is being stopped: a bar on the terminal's line goes, so that
    // what is said next has the line, and no bar is drawn again.
    static void stopDrawing();

private:
    void draw();

    std::string m_aLabel;
    std::uint64_t m_nTotal;
    std::uint64_t m_nDone = 0;
    bool m_bTerminal;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_aStart;
    std::chrono::steady_clock::time_point m_aLastDraw;
};

} // namespace vdesk

// A progress bar on standard error, drawn only on a terminal.
#include "Progress.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vdesk {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// Small or quick work shows no bar at all.
constexpr std::uint64_t LARGE_ENOUGH = 1024 * 1024;
constexpr auto LONG_ENOUGH = std::chrono::seconds(1);
constexpr int BAR_WIDTH = 30;

// Whether a bar is on the terminal's line now, and whether bars may still be
// drawn; an interruption tells from another thread.
std::atomic<bool> s_bOnScreen = false;
std::atomic<bool> s_bStopped = false;

} // namespace

Progress::Progress(std::string aLabel, std::uint64_t nTotal)
    : m_aLabel(std::move(aLabel))
    , m_nTotal(nTotal)
    , m_bTerminal(isatty(STDERR_FILENO))
    , m_aStart(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    // The bar was only for the while: its line goes.
    if (m_bDrawn && s_bOnScreen.exchange(false))
        std::fputs("\r\033[K", stderr);
}

void Progress::stopDrawing()
{
    s_bStopped = true;
    if (s_bOnScreen.exchange(false))
        std::fputs("\r\033[K", stderr);
}

void Progress::advance(std::uint64_t nBytes)
{
    m_nDone += nBytes;
    if (!m_bTerminal)
        return;
    auto aNow = std::chrono::steady_clock::now();
    bool bWorthIt
        = m_nTotal >= LARGE_ENOUGH || m_nDone >= LARGE_ENOUGH || aNow - m_aStart >= LONG_ENOUGH;
    if (bWorthIt && aNow - m_aLastDraw >= REDRAW_INTERVAL) {
        m_aLastDraw = aNow;
        draw();
    }
}

void Progress::draw()
{
    if (s_bStopped)
        return;
    m_bDrawn = true;
    s_bOnScreen = true;
    double fMiB = double(m_nDone) / (1024 * 1024);
    if (m_nTotal == 0) {
        std::fprintf(stderr, "\r%s %.1f MiB", m_aLabel.c_str(), fMiB);
        return;
    }
    double fShare = m_nDone >= m_nTotal ? 1.0 : double(m_nDone) / double(m_nTotal);
    int nFilled = int(fShare * BAR_WIDTH);
    std::fprintf(stderr, "\r%s [%s%s] %3d%% %.1f MiB", m_aLabel.c_str(),
        std::string(std::size_t(nFilled), '#').c_str(),
        std::string(std::size_t(BAR_WIDTH - nFilled), ' ').c_str(), int(fShare * 100), fMiB);
}

} // namespace vdesk

// A progress bar on standard error, drawn only on a terminal.
#include "Progress.hpp"

#include <unistd.h>

#include <cstdio>

namespace vdesk {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr int BAR_WIDTH = 30;

} // namespace

Progress::Progress(std::string aLabel, std::uint64_t nTotal)
    : m_aLabel(std::move(aLabel))
    , m_nTotal(nTotal)
    , m_bShown(isatty(STDERR_FILENO))
{
}

Progress::~Progress()
{
    if (m_bShown && m_nDone > 0) {
        draw();
        std::fputc('\n', stderr);
    }
}

void Progress::advance(std::uint64_t nBytes)
{
    m_nDone += nBytes;
    if (!m_bShown)
        return;
    auto aNow = std::chrono::steady_clock::now();
    if (aNow - m_aLastDraw >= REDRAW_INTERVAL) {
        m_aLastDraw = aNow;
        draw();
    }
}

void Progress::draw()
{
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

#pragma once

#include <atomic>
#include <ctime>

namespace com::kel::vona::test {

// The moving clock of the status refresh rule: suites hand testNow to
// DesktopContent::setTimeSource and move g_nNow instead of sleeping.
inline std::atomic<std::time_t> g_nNow { 1000000 };
inline std::time_t testNow() { return g_nNow.load(); }

} // namespace com::kel::vona::test

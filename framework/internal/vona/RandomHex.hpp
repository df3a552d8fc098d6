#pragma once

#include <string>

namespace com::kel::vona {

// 16 lower-case hex digits from the kernel's random source: the unique part of the names that
// several processes may make in one folder at the same time. Empty, with errno set, when the
// kernel gives no randomness.
std::string randomHex16();

} // namespace com::kel::vona

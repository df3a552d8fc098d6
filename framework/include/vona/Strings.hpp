#pragma once

/// @file
/// Conversions between framework strings and 8-bit text.

#include <string_view>

#include <vona/Types.hpp>

namespace com::kel::vona {

/// For texts known to be ASCII (names, keys, literals); other characters become '?'.
String fromAscii(std::string_view aText);
std::string toAscii(std::u16string_view aText);

/// Strict UTF-8 for messages and diagnostics; malformed input becomes U+FFFD.
String fromUtf8(std::string_view aText);
std::string toUtf8(std::u16string_view aText);

} // namespace com::kel::vona

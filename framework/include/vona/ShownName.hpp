#pragma once

/// @file
/// Names as a terminal may show them.

#include <vona/Types.hpp>

#include <string>
#include <string_view>

namespace com::kel::vona {

/// The name as ls shows it: itself when every byte belongs to a printable character of the text
/// encoding nEncoding (one of the VONA_TEXTENCODING_ numbers), else the whole name in the
/// $'...' form, where controls, quotes, backslashes and bytes of no character are escaped
/// ($'caf\351', $'a\nb'), so that no name reaches a terminal as a control sequence.
std::string shownName(std::string_view aBytes, Int32 nEncoding);

/// The $'...' form of shownName, whatever the name holds.
std::string escapedName(std::string_view aBytes, Int32 nEncoding);

/// True when shownName gives the name itself.
bool isShownPlain(std::string_view aBytes, Int32 nEncoding);

} // namespace com::kel::vona

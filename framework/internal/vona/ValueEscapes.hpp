#pragma once

#include <string>
#include <string_view>

namespace com::kel::vona {

// The escapes of values in key files and settings files: \s \n \t \r \\. A space is escaped only
// at either end, where reading would trim it; a backslash before anything else stays as written.
std::string escapeValue(std::string_view aValue);
std::string unescapeValue(std::string_view aValue);

} // namespace com::kel::vona

#pragma once

#include <ctime>
#include <string>

#include <com/kel/vona/util.hpp>
#include <vona/Types.hpp>

namespace vdesk {

using vona::String;

// Names from the command line and names shown to the user are bytes in the
// locale's encoding; the provider speaks framework strings. Both directions
// use the locale's encoding, so a name that is not valid in it still comes
// back byte for byte.
String fromLocal(const std::string& rBytes);
std::string toLocal(const String& rText);

// A JSON string literal, quotes included; text that is not valid UTF-8 keeps
// its private-use stand-ins as \u escapes, which read back to the same name.
std::string jsonString(const String& rText);
std::string jsonString(const std::string& rUtf8);

// ISO 8601 in local time, e.g. 2026-12-20T22:15:09.
std::string isoDate(const vona::util::DateTime& rDate);
std::string isoDate(std::time_t nTime);

} // namespace vdesk

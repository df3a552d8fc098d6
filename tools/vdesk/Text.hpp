#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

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
// The same, appended to what is there.
void appendLocal(std::string& rOut, std::u16string_view aText);

// A JSON string literal, quotes included; text that is not valid UTF-8 keeps
// its private-use stand-ins as \u escapes, which read back to the same name.
std::string jsonString(const String& rText);
std::string jsonString(const std::string& rUtf8);
// The same literals, appended to what is there.
void appendJsonString(std::string& rOut, const String& rText);
void appendJsonString(std::string& rOut, std::string_view aUtf8);

// What people see of a provider identifier: a file URI as the desktop's
// tools write it (percent-encoded); other schemes as they are.
std::string shownUrl(const String& rIdentifier);
// The same, appended to what is there.
void appendShownUrl(std::string& rOut, const String& rIdentifier);

// A name for a terminal line: as it is unless it holds control characters
// or bytes that are no character of the locale's encoding, else quoted as ls
// does ($'a\nb', $'caf\351'), so that no name can forge a line or send the
// terminal codes.
std::string shownName(const std::string& rBytes);

// ISO 8601 with the local offset (2026-12-20T21:15:56-05:00), or in UTC with
// Z when set so; the provider's dates are local times.
void showDatesInUtc(bool bUtc);
std::string isoDate(const vona::util::DateTime& rDate);
void appendIsoDate(std::string& rOut, const vona::util::DateTime& rDate);
std::string isoDate(std::time_t nTime);
// The moment a local date of the provider stands for.
std::time_t momentOf(const vona::util::DateTime& rDate);
// The local date that a text names, in the forms isoDate writes
// (2026-12-20T21:15:56-05:00, 2026-12-20T21:15:56Z), a local time without an
// offset (2026-12-20T21:15:56) or a day (2026-12-20, its first second).
std::optional<vona::util::DateTime> parseIsoDate(std::string_view aText);

} // namespace vdesk

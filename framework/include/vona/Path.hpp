#pragma once

/// @file
/// Paths, file identifiers and file URIs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vona/TextConversion.hpp>
#include <vona/Types.hpp>

namespace com::kel::vona {

/// Lexical path rules, the same for 8-bit paths and framework strings; nothing here touches the
/// file system.

/// Repeated "/" collapse, "." components go, ".." removes the component before it (never above
/// "/"; kept at the start of a relative path), a trailing "/" goes ("/" stays "/"). A relative path
/// that reduces to nothing becomes "."; the empty string stays empty.
std::string normalizePath(const std::string& rPath);
String normalizePath(const String& rPath);
/// The components, empty ones left out: "/a//b/" gives "a", "b"; "/" and "" give none.
std::vector<std::string> splitPath(const std::string& rPath);
std::vector<String> splitPath(const String& rPath);
/// rName below rFolder with one "/" between them ("/" and "a" give "/a"); an empty folder gives
/// rName itself.
std::string joinPath(const std::string& rFolder, const std::string& rName);
String joinPath(const String& rFolder, const String& rName);
/// The last component, trailing "/" ignored; "" for "/" and for "".
std::string basenameOf(const std::string& rPath);
String basenameOf(const String& rPath);
/// The same last component as a view into the path.
std::u16string_view basenameView(std::u16string_view aPath);
/// Everything before the last component: "/" for a top-level item, "." for a plain name.
std::string dirnameOf(const std::string& rPath);
String dirnameOf(const String& rPath);
/// The text after the last dot of the last component; "" when it has none.
std::string extensionOf(const std::string& rPath);
String extensionOf(const String& rPath);

/// Names between the system's bytes and framework strings, by default in the locale's encoding.
/// Every byte string comes back byte for byte (see TextConversion.hpp).
String pathToString(const std::string& rPath, Int32 nEncoding = getSystemTextEncoding());
std::string stringToPath(const String& rPath, Int32 nEncoding = getSystemTextEncoding());

/// The provider names a file by "file://" + its path, nothing escaped.
inline constexpr std::u16string_view FILE_SCHEME = u"file://";
String fileIdentifier(const String& rPath);
/// The path after "file://"; nothing when the identifier does not begin so.
std::optional<String> identifierPath(const String& rIdentifier);

/// A path as other programs write it in URIs and in the desktop trash's records: every byte
/// percent-encoded (upper-case hex) except A-Z a-z 0-9 - . _ ~ / ! $ & ' ( ) * + , = : @, as the
/// desktop's own tools write it.
std::string percentEncodePath(const std::string& rPath);
/// The same, appended to rOut.
void appendPercentEncodedPath(std::string& rOut, std::string_view aPath);
/// The bytes such a text stands for, each %XX decoded to the byte XX. Nothing for a malformed
/// escape or an escaped NUL.
std::optional<std::string> percentDecodePath(std::string_view rEncoded);

/// Whether a text is written as a file URI (the scheme "file", in any case) rather than as a path.
bool hasFileScheme(std::string_view aText);
/// What people and other programs read and type is a file URI: "file://" + the encoded path.
std::string pathToFileUri(const std::string& rPath);
/// The bytes of the local path a file URI names ("file:///path" or "file://localhost/path",
/// scheme and host in any case), decoded as above. Nothing for another scheme or host, for a
/// malformed escape or an escaped NUL.
std::optional<std::string> fileUriToPath(std::string_view rUri);
/// The same for a framework string; its characters outside escapes stand for their UTF-8 bytes.
std::optional<std::string> fileUriToPath(const String& rUri);

} // namespace com::kel::vona

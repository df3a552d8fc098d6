#pragma once

/// @file
/// Text conversion by encoding number.

#include <string>
#include <string_view>

#include <vona/Types.hpp>

namespace com::kel::vona {

/// Text encodings by the framework's numbers.
inline constexpr Int32 VONA_TEXTENCODING_DONTKNOW = 0;
inline constexpr Int32 VONA_TEXTENCODING_MS_1252 = 1;
inline constexpr Int32 VONA_TEXTENCODING_ASCII_US = 11;
inline constexpr Int32 VONA_TEXTENCODING_ISO_8859_1 = 12;
inline constexpr Int32 VONA_TEXTENCODING_UTF7 = 75;
inline constexpr Int32 VONA_TEXTENCODING_UTF8 = 76;

/// The standard flags for each direction. Every conversion replaces what it
/// cannot convert and never refuses, whatever flags are given.
inline constexpr UInt32 VONA_UNICODETOTEXT_FLAGS = 0x4566;
inline constexpr UInt32 VONA_TEXTTOUNICODE_FLAGS = 0x333;

/// Bytes that an encoding cannot decode become the private-use code points
/// U+F780..U+F7FF (U+F700 + byte), and those code points become the same bytes
/// again in every encoding, so that any file name survives a round trip. In
/// UTF-8 a well-formed sequence for one of those code points is itself taken as
/// three undecodable bytes, which makes decoding and encoding exact inverses for
/// every byte string. Characters an encoding cannot represent become '?'.
/// An unknown encoding number converts as US-ASCII.
std::string convertUnicodeToText(std::u16string_view aText, Int32 nEncoding, UInt32 nFlags);
String convertTextToUnicode(const std::string& rText, Int32 nEncoding, UInt32 nFlags);

/// The encoding of the locale's character set (LC_ALL, else LC_CTYPE, else
/// LANG): UTF-8 gives 76; C, POSIX or no locale gives 11; a locale without a
/// character set gives 12; a character set without a number here gives 11.
Int32 getSystemTextEncoding();

/// The encoding number of a character set name ("UTF-8", "ISO-8859-1",
/// "CP1252", ...; case and punctuation do not matter), 0 if unknown.
Int32 getTextEncodingFromCharset(const std::string& rCharset);

} // namespace com::kel::vona

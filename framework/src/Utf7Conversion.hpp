#pragma once

#include <string>
#include <string_view>

#include <vona/Types.hpp>

namespace com::kel::vona::detail {

// UTF-7 as RFC 2152 gives it, with the private-use byte rule of TextConversion.hpp.
std::string encodeUtf7(std::u16string_view aText);
String decodeUtf7(const std::string& rText);

// The byte that a private-use code point stands for, or -1.
inline int privateUseByte(char16_t c) { return c >= 0xF780 && c <= 0xF7FF ? int(c - 0xF700) : -1; }

inline char16_t privateUseChar(unsigned char b) { return char16_t(0xF700 + b); }

} // namespace com::kel::vona::detail

#pragma once

/// @file
/// The framework's basic types and its namespace alias.

#include <cstdint>
#include <string>

namespace com::kel::vona {

/// Framework strings are 16-bit Unicode; 8-bit text (file names on disk) is std::string.
using String = std::u16string;

using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;

} // namespace com::kel::vona

namespace vona = com::kel::vona;

#pragma once

#include <vona/Types.hpp>

#include <cstdint>

namespace com::kel::vona::hierarchy {

// The MIME types that contents name, each kept once under a number: a
// listing has a handful of types for thousands of children, and a content
// keeps the 4-byte number instead of a pointer to the text.
class MimeTypeNumbers {
public:
    using Number = std::uint32_t;
    static constexpr Number s_nNone = 0;

    // The type's number, given on first sight; s_nNone for the empty text.
    static Number numberOf(const String& rType);
    // The text of a number given out, null for s_nNone. Never moves or goes:
    // contents that outlive the library's static destructors still read it.
    static const String* textOf(Number nNumber);
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace com::kel::vona::hierarchy {

// Hashes texts by their characters, so that a map or set keyed by strings can be looked up with a
// view into another text: no string of its own for each lookup.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view aText) const
    {
        return std::hash<std::string_view> {}(aText);
    }
};

template <class T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

} // namespace com::kel::vona::hierarchy

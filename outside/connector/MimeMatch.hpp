#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace com::kel::vona::hierarchy {

// How the database's case-insensitive patterns fold a character: ASCII letters only, alike in
// every reader, so that a folder's globs2 and its cache give a name the same type.
constexpr std::uint32_t foldedCase(std::uint32_t nCharacter)
{
    return nCharacter >= 'A' && nCharacter <= 'Z' ? nCharacter - 'A' + 'a' : nCharacter;
}

constexpr char foldedCase(char c)
{
    return static_cast<char>(foldedCase(std::uint32_t(static_cast<unsigned char>(c))));
}

// A pattern of the MIME database that matches a file name: the type it gives, its weight, and
// its place among the patterns of all database folders (the folder's rank, then the place in
// the folder), which decides between equal weights.
struct MimeMatch {
    std::string_view aType; // empty: no match
    int nWeight = 0;
    std::uint64_t nOrder = 0;

    explicit operator bool() const { return !aType.empty(); }
    bool beats(const MimeMatch& rOther) const
    {
        return !rOther || nWeight > rOther.nWeight
            || (nWeight == rOther.nWeight && nOrder < rOther.nOrder);
    }
    // The order of the first pattern of the folder of that rank.
    static std::uint64_t folderStart(std::size_t nRank) { return std::uint64_t(nRank) << 32; }
};

// The match of the longest "*suffix" pattern, with the length in bytes of that suffix: a
// longer suffix wins whatever the weights.
struct SuffixMatch {
    MimeMatch aMatch;
    std::size_t nLength = 0;
    // How many bytes at the name's end the answer was read from: every name ending in the same
    // bytes has the same answer. WHOLE_NAME when where the name starts counted too.
    std::size_t nRead = 0;
    static constexpr std::size_t WHOLE_NAME = std::numeric_limits<std::size_t>::max();

    void read(std::size_t nBytes) { nRead = std::max(nRead, nBytes); }

    // Takes rOther when it is longer, or as long and better.
    void offer(const MimeMatch& rOther, std::size_t nOtherLength)
    {
        if (!aMatch || nOtherLength > nLength
            || (nOtherLength == nLength && rOther.beats(aMatch))) {
            aMatch = rOther;
            nLength = nOtherLength;
        }
    }
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <bitset>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MimeMatch.hpp"
#include "TextHash.hpp"

namespace com::kel::vona::hierarchy {

// The file-name patterns of the shared MIME-info database (globs2 files) and the guess of a
// type from a file name alone.
//
// A literal name wins over patterns; of the patterns, the longest matching "*suffix" is taken,
// and a general pattern only when it weighs more. Equal candidates go by weight, then by the
// order of the files. Patterns match regardless of case unless they are marked case-sensitive;
// a pattern repeated for the same type counts only the first time.
class MimeGlobs {
public:
    // Which patterns of a file to take: all, or only the general ones (those neither a literal
    // name nor a plain "*suffix") when the folder's cache answers for the others.
    enum class Patterns { All, General };

    // Adds the lines of the globs2 file of the folder of that rank (0 the most important),
    // skipping the types that a more important folder hid with __NOGLOBS__; the types this file
    // hides are added to rHiddenHere.
    void addFile(const std::string& rContent, std::size_t nRank, const TextSet& rHidden,
        TextSet& rHiddenHere, Patterns eWhich = Patterns::All);

    // The stages of a guess from a file name (no folder part) and the name with its ASCII
    // letters in lower case; each takes the best so far and answers the better one. The types
    // named live as long as this object.
    MimeMatch literal(
        std::string_view aName, std::string_view aLower, const MimeMatch& rSoFar) const;
    // Offers rBest the best of the longest "*suffix" patterns that match, and notes in it how
    // much of the name that was read from.
    void suffix(std::string_view aName, std::string_view aLower, SuffixMatch& rBest) const;
    // A general pattern takes the place of the best so far only when it weighs more.
    MimeMatch general(
        std::string_view aName, std::string_view aLower, const MimeMatch& rSoFar) const;

private:
    // Looked up by views into the name: a suffix needs no string of its own.
    using Table = TextMap<std::vector<MimeMatch>>;
    struct Pattern {
        std::string aPattern;
        bool bCaseSensitive = false;
        MimeMatch aGlob;
        // Text that every name the pattern matches contains: most names are passed over
        // without running the full match.
        std::string aRequired;
    };

    // What the lines of one file share while it is read.
    struct Reading {
        const TextSet& rHidden;
        TextSet& rHiddenHere;
        std::string aSeen; // room for "type:pattern", reused line after line
        std::uint64_t nOrder;
    };

    void addLine(std::string_view aLine, Patterns eWhich, Reading& rReading);
    void addGlob(std::string_view aText, bool bCaseSensitive, const MimeMatch& rGlob);
    // The literal names or "*suffix" patterns of one length, and the bytes that start them:
    // most lengths can be passed over by the name's byte at that place.
    struct KeyTable {
        Table aTable;
        std::bitset<256> aFirstBytes;
        void add(const std::string& rKey, const MimeMatch& rGlob);
        MimeMatch best(std::string_view aKey, const MimeMatch& rSoFar) const;
    };

    static MimeMatch bestLiteral(const std::map<std::size_t, KeyTable>& rTables,
        std::string_view aName, const MimeMatch& rSoFar);
    KeyTable& suffixTable(std::size_t nLength, bool bCaseSensitive);

    // Literal names by length, by the name itself and (for case-insensitive ones) by its lower
    // case.
    std::map<std::size_t, KeyTable> m_aLiteral;
    std::map<std::size_t, KeyTable> m_aLiteralFolded;
    // "*suffix" patterns by suffix length, longest first, then by the suffix.
    struct SuffixLength {
        std::size_t nLength = 0;
        KeyTable aExact;
        KeyTable aFolded;
    };
    std::vector<SuffixLength> m_aSuffixes;
    std::vector<Pattern> m_aGeneral;
    // "type:pattern" of every pattern taken, since the database may repeat a case-sensitive
    // pattern without its flag and the first, flagged line is the one that holds.
    TextSet m_aSeen;
    // Every type once: the patterns of a type name it by a view into this set.
    TextSet m_aTypes;
};

} // namespace com::kel::vona::hierarchy

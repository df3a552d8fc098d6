#pragma once

#include <bitset>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <vona/Types.hpp>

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
    // Adds the lines of one globs2 file, skipping the types that a more important folder hid
    // with __NOGLOBS__; the types this file hides are added to rHiddenHere.
    void addFile(const std::string& rContent, const TextSet& rHidden, TextSet& rHiddenHere);

    // A type: its name and that name as a framework text.
    using Type = TextMap<String>::value_type;

    // The type for a file name (no folder part), or null when no pattern matches; it lives as
    // long as this object.
    const Type* match(std::string_view aName) const;

private:
    struct Glob {
        const Type* pType = nullptr; // one of m_aTypes
        int nWeight = 50;
        std::size_t nOrder = 0;
    };
    // Looked up by views into the name: a suffix needs no string of its own.
    using Table = TextMap<std::vector<Glob>>;
    struct Pattern {
        std::string aPattern;
        bool bCaseSensitive = false;
        Glob aGlob;
        // Text that every name the pattern matches contains: most names are passed over
        // without running the full match.
        std::string aRequired;
    };

    void addGlob(std::string_view aText, bool bCaseSensitive, const Glob& rGlob);
    // The literal names or "*suffix" patterns of one length, and the bytes that start them:
    // most lengths can be passed over by the name's byte at that place.
    struct KeyTable {
        Table aTable;
        std::bitset<256> aFirstBytes;
        void add(const std::string& rKey, const Glob& rGlob);
        const Glob* best(std::string_view aKey, const Glob* pSoFar) const;
    };

    static const Glob* best(const Table& rTable, std::string_view aKey, const Glob* pSoFar);
    static const Glob* bestLiteral(
        const std::map<std::size_t, KeyTable>& rTables, std::string_view aName, const Glob* pSoFar);
    KeyTable& suffixTable(std::size_t nLength, bool bCaseSensitive);
    const Glob* matchSuffix(std::string_view aName, std::string_view aLower) const;
    const Glob* matchGeneral(
        std::string_view aName, std::string_view aLower, const Glob* pSoFar) const;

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
    // Every type once: the patterns of a type point to its name here.
    TextMap<String> m_aTypes;
    std::size_t m_nCount = 0;
};

} // namespace com::kel::vona::hierarchy

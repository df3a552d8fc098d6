#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "MappedFile.hpp"
#include "MimeMatch.hpp"
#include "TextHash.hpp"

namespace com::kel::vona::hierarchy {

// The mime.cache that update-mime-database writes into a database folder beside globs2, mapped
// read-only: the folder's literal names and "*suffix" patterns, looked up without reading globs2.
// It already holds each type's pattern once, case-insensitive ones in lower case. Every offset is
// checked against the file's size: the file is anyone's to write.
class MimeCache {
public:
    // The cache of the folder, or null when it has none we can read, when its globs2 is missing
    // or newer than the cache (patterns added since would be missing from it), or when the cache
    // is of a layout we do not know.
    static std::unique_ptr<MimeCache> open(const std::string& rFolder);

    MimeCache(const MimeCache&) = delete;
    MimeCache& operator=(const MimeCache&) = delete;

    // The better of pSoFar and the literal names that match aName (aLower: the name with ASCII
    // letters in lower case), leaving out the types in rHidden; nStart is the order of the
    // folder's first pattern.
    MimeMatch literal(std::string_view aName, std::string_view aLower, const TextSet& rHidden,
        std::uint64_t nStart, const MimeMatch& rSoFar) const;
    // Offers rBest the longest "*suffix" patterns that match, in the same way, and notes in it how
    // much of the name the answer was read from.
    void suffix(std::string_view aName, const TextSet& rHidden, std::uint64_t nStart,
        SuffixMatch& rBest) const;

    // The icon name the folder gives a type in its icons list, or in its generic-icons list;
    // empty when it gives none.
    enum class IconList : std::uint32_t { Specific = 32, Generic = 36 };
    std::string_view icon(std::string_view aType, IconList eList) const;

private:
    // A list of suffix-tree nodes: their count and the offset of the first.
    struct Nodes {
        std::uint32_t nCount = 0;
        std::uint32_t nFirst = 0;
        bool operator==(const Nodes&) const = default;
    };
    struct Leaves;

    explicit MimeCache(MappedFile aFile);
    // Notes the first bytes and lengths of the literal names: nearly every name is none of
    // them, and is passed over without a search.
    void indexLiterals();
    // Notes the children of the tree's roots of ASCII characters, where every walk starts.
    void indexRoots();
    MimeMatch entry(std::uint32_t nType, std::uint32_t nFlags, std::uint32_t nPlace,
        const TextSet& rHidden, std::uint64_t nStart, bool& rCaseSensitive) const;
    // The nodes below the child of rNodes for the character, or none.
    bool child(const Nodes& rNodes, std::uint32_t nCharacter, Nodes& rChild) const;
    // Whether any character can lead from the nodes to more of them.
    bool branches(const Nodes& rNodes) const;
    void offerLeaves(const Nodes& rNodes, const Leaves& rWhich, SuffixMatch& rBest) const;
    // The first of the literal-list entries for aKey; past the end when there is none.
    std::uint32_t firstLiteral(
        std::uint32_t nList, std::uint32_t nCount, std::string_view aKey) const;

    const MappedFile m_aFile;
    Nodes m_aRoots; // none when the tree is not within the file
    std::array<std::optional<Nodes>, 0x80> m_aAsciiRoots;
    std::bitset<256> m_aLiteralFirstBytes;
    std::bitset<256> m_aLiteralLengths; // the last bit: 255 bytes or more
};

} // namespace com::kel::vona::hierarchy

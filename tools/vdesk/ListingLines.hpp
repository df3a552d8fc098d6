#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Entries.hpp"

namespace vdesk {

// The lines of a sorted listing, kept until all are known: each entry as the
// text it is printed as (in blocks of their own, not a string each) with what
// it is sorted by, instead of the entry with its strings and values. The
// lines of one folder begin alike (the folder's URL, most of all): what a line
// shares with the first one is kept only once.
class ListingLines {
public:
    using Time = std::tuple<vona::UInt16, vona::UInt16, vona::UInt16, vona::UInt16, vona::UInt16,
        vona::UInt16>;
    // An entry made into its line and what it is sorted by; made on any
    // thread, kept in the order in which add is given them.
    struct Prepared {
        std::string aText; // the line, then the name in local bytes and a zero
        std::size_t nLine = 0; // the length of the line
        vona::Int64 nSize = -1; // -1 for none
        Time aModified;

        std::string_view line() const { return std::string_view(aText).substr(0, nLine); }
    };

    ListingLines(bool bJson, const ListStyle& rStyle);

    Prepared prepare(const Entry& rEntry) const;
    void add(const Prepared& rLine);
    // By name in the locale's collation (as ls), newest first, or largest
    // first; a Failure for any other order.
    void print(Output& rOutput, const std::string& rOrder, bool bReverse);

private:
    struct Line {
        const char* pRest; // the text after the shared start, then the name
        vona::Int64 nSize; // -1 for none
        std::uint32_t nRest;
        std::uint16_t nShared; // how much of the first line it begins with
        Time aModified;

        // Local bytes, ending in a zero.
        const char* name() const { return pRest + nRest; }
    };

    // The lines in the order of their names in the locale's collation.
    std::vector<const Line*> byName() const;
    // Where the text goes: the end of the last block, or a new one.
    char* room(std::size_t nSize);

    bool m_bJson;
    ListStyle m_aStyle;
    std::string m_aFirst; // the first line, whose start the others share
    std::string m_aText; // the line being written
    std::vector<std::unique_ptr<char[]>> m_aBlocks;
    char* m_pFree = nullptr;
    std::size_t m_nFree = 0;
    std::deque<Line> m_aLines; // a deque: never moved to a larger block
};

} // namespace vdesk

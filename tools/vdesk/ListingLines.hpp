#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Entries.hpp"
#include "LineCoder.hpp"

namespace vdesk {

// The lines of a sorted listing, kept until all are known: each entry as the
// text it is printed as (in blocks of their own, not a string each) with what
// it is sorted by, instead of the entry with its strings and values. The
// lines of one folder are much alike (the folder's URL, the field names, most
// of the time): each is kept coded against a few of them (see LineCoder).
class ListingLines {
public:
    // Year, month, day, hours, minutes, seconds: compared in this order.
    using Time = std::array<vona::UInt16, 6>;
    // An entry made into its line and what it is sorted by; made on any
    // thread, kept in the order in which add is given them.
    struct Prepared {
        // The line, then the name in local bytes and a zero. Once the listing
        // has learnt from its first lines, the line's code instead (bCoded):
        // the threads that prepare lines code them, not the one that adds them.
        std::string aText;
        std::size_t nLine = 0; // the length of the line (or of its code)
        bool bCoded = false;
        vona::Int64 nSize = -1; // -1 for none
        Time aModified;

        std::string_view line() const { return std::string_view(aText).substr(0, nLine); }
    };

    // In the order given: by name in the locale's collation (as ls), newest
    // first, or largest first; print fails for any other order.
    ListingLines(bool bJson, const ListStyle& rStyle, const std::string& rOrder);

    Prepared prepare(const Entry& rEntry) const;
    void add(const Prepared& rLine);
    void print(Output& rOutput, bool bReverse);

private:
    enum class Order { NAME, TIME, SIZE, NONE };

    // A kept line, sorted in place of it: two words that compare as the
    // line's place in the order does, then where the rest lies in a block.
    // By name, the words are the name's first sixteen bytes (the first one
    // highest, zeros after its end); by time or size, what it is sorted by
    // (the larger first) and the name's first eight bytes. A sort then looks
    // into the blocks only for names that begin alike.
    struct Kept {
        std::uint64_t nFirst;
        std::uint64_t nSecond;
        const char* pAt;
    };
    // What a kept line is, in its block: the length of the line's code
    // (seven bits a byte, the last one below 128), the code, and the name
    // after what the words hold of it (the whole name when the locale does
    // not collate as bytes) ending in a zero.
    struct Record {
        explicit Record(const char* pAt);
        std::string_view aCode;
        const char* pName;
    };

    static Record record(const Kept& rKept) { return Record(rKept.pAt); }
    // The name's bytes that a kept line's words hold (the first ones, zeros
    // after the name's end), and how many bytes they are.
    std::size_t wordsToBytes(const Kept& rLine, char* pBytes) const;
    // The name of a kept line: what its words hold of it, then the rest.
    void nameOf(const Kept& rLine, std::string& rName) const;
    // The order of the lines when the locale collates as bytes.
    static bool before(const Kept& a, const Kept& b);
    // Sorts the lines in bytes' order: moved into parts, each of lines
    // before those of the next, then each part sorted, on a few threads.
    void sortInParts();
    // Sorts the lines in the locale's collation of the names (stable, as
    // names may collate alike).
    void collate();
    // Where the text goes: the end of the last block, or a new one.
    char* room(std::size_t nSize);

    bool m_bJson;
    ListStyle m_aStyle;
    std::string m_aOrder;
    Order m_eOrder;
    bool m_bBytes; // whether the locale collates as bytes (the C locales)
    // The first lines of a listing teach the coder, here; once it has learnt
    // enough it is handed to prepare on other threads, and learns no more.
    LineCoder m_aCoder;
    std::size_t m_nTaught = 0; // lines coded while learning
    std::atomic<const LineCoder*> m_pCoder = nullptr; // m_aCoder, once it has learnt
    std::string m_aText; // the code of a line being added
    std::vector<std::unique_ptr<char[]>> m_aBlocks;
    char* m_pFree = nullptr;
    std::size_t m_nFree = 0;
    std::deque<Kept> m_aLines; // a deque: never copied to a larger block as it grows
};

} // namespace vdesk

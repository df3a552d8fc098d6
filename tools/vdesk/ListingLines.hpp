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

    ListingLines(bool bJson, const ListStyle& rStyle);

    Prepared prepare(const Entry& rEntry) const;
    void add(const Prepared& rLine);
    // By name in the locale's collation (as ls), newest first, or largest
    // first; a Failure for any other order.
    void print(Output& rOutput, const std::string& rOrder, bool bReverse);

private:
    // A kept line, where it lies in a block: its size, its time, the length
    // of its code, the code, then the name in local bytes and a zero. The
    // fields are read as bytes: a line lies wherever the last one ended.
    class Kept {
    public:
        static constexpr std::size_t HEAD
            = sizeof(vona::Int64) + sizeof(Time) + sizeof(std::uint32_t);

        explicit Kept(const char* pAt)
            : m_pAt(pAt)
        {
        }
        vona::Int64 size() const; // -1 for none
        Time modified() const;
        std::string_view code() const;
        const char* name() const { return code().end(); }

    private:
        const char* m_pAt;
    };

    // Puts the lines in the order of their names in the locale's collation.
    void sortByName();
    // Where the text goes: the end of the last block, or a new one.
    char* room(std::size_t nSize);

    bool m_bJson;
    ListStyle m_aStyle;
    // The first lines of a listing teach the coder, here; once it has learnt
    // enough it is handed to prepare on other threads, and learns no more.
    LineCoder m_aCoder;
    std::size_t m_nTaught = 0; // lines coded while learning
    std::atomic<const LineCoder*> m_pCoder = nullptr; // m_aCoder, once it has learnt
    std::string m_aText; // the line being coded or printed
    std::vector<std::unique_ptr<char[]>> m_aBlocks;
    char* m_pFree = nullptr;
    std::size_t m_nFree = 0;
    std::deque<Kept> m_aLines; // a deque: never copied to a larger block as it grows
};

} // namespace vdesk

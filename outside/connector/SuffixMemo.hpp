#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "MimeMatch.hpp"

namespace com::kel::vona::hierarchy {

// The longest "*suffix" match of names by the suffix they end in, for the suffixes whose match
// was read from that suffix alone: the files of a folder mostly share a few, and each would
// otherwise walk the patterns again. Read without a lock by many threads; an entry, once made,
// never changes. When all slots near a suffix are taken it is not kept.
class SuffixMemo {
public:
    SuffixMemo();

    // The match kept for names ending in aSuffix, or null.
    const SuffixMatch* find(std::string_view aSuffix) const;
    // Keeps rMatch for names ending in aSuffix.
    void keep(std::string_view aSuffix, const SuffixMatch& rMatch);

private:
    struct Entry {
        std::string aSuffix;
        SuffixMatch aMatch;
    };
    static constexpr std::size_t SLOTS = 1024;
    static constexpr std::size_t PROBES = 8;

    std::unique_ptr<std::atomic<const Entry*>[]> m_pSlots;
    std::mutex m_aMutex;
    std::vector<std::unique_ptr<Entry>> m_aEntries;
};

} // namespace com::kel::vona::hierarchy

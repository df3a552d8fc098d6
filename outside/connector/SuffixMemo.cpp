// The suffix stage's matches by the suffix a name ends in, shared by the threads that ask.
#include "SuffixMemo.hpp"

#include <functional>

namespace com::kel::vona::hierarchy {

SuffixMemo::SuffixMemo()
    : m_pSlots(new std::atomic<const Entry*>[SLOTS])
{
    for (std::size_t i = 0; i < SLOTS; ++i)
        m_pSlots[i].store(nullptr, std::memory_order_relaxed);
}

const SuffixMatch* SuffixMemo::find(std::string_view aSuffix) const
{
    // Entries are added one at a time into the first free slot of their probes and never
    // leave: a free slot ends the search.
    const std::size_t nStart = std::hash<std::string_view> {}(aSuffix);
    for (std::size_t i = 0; i < PROBES; ++i) {
        const Entry* pEntry = m_pSlots[(nStart + i) % SLOTS].load(std::memory_order_acquire);
        if (!pEntry)
            return nullptr;
        if (pEntry->aSuffix == aSuffix)
            return &pEntry->aMatch;
    }
    return nullptr;
}

void SuffixMemo::keep(std::string_view aSuffix, const SuffixMatch& rMatch)
{
    const std::size_t nStart = std::hash<std::string_view> {}(aSuffix);
    std::lock_guard aGuard(m_aMutex);
    for (std::size_t i = 0; i < PROBES; ++i) {
        std::atomic<const Entry*>& rSlot = m_pSlots[(nStart + i) % SLOTS];
        const Entry* pEntry = rSlot.load(std::memory_order_relaxed);
        if (pEntry && pEntry->aSuffix == aSuffix)
            return;
        if (!pEntry) {
            m_aEntries.push_back(std::make_unique<Entry>(Entry { std::string(aSuffix), rMatch }));
            rSlot.store(m_aEntries.back().get(), std::memory_order_release);
            return;
        }
    }
}

} // namespace com::kel::vona::hierarchy

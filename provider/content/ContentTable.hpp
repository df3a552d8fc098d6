#pragma once

#include "content/SharedPath.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// An open-addressed table from a path to a content, for one stripe of the
// content registry; its holder does the locking. Beside each entry (the path
// and the pointer, 16 bytes) it keeps 32 bits of the path's hash: a probe
// compares those and reads a path's text only when they are equal, so a miss
// touches no path block, and growing works out no hash again. Linear probing, filled up to 7/8; an erase
// shifts the entries that follow back, so no tombstones build up, and a table
// emptied to a quarter gives half its room back.
class ContentTable {
public:
    struct Entry {
        SharedPath aPath;
        DesktopContent* pContent = nullptr;
    };

    ContentTable() = default;
    ContentTable(const ContentTable&) = delete;
    ContentTable& operator=(const ContentTable&) = delete;

    // nHash is what SharedPath::Hash gives for aPath.
    DesktopContent* find(std::u16string_view aPath, std::size_t nHash) const noexcept;
    // The path's entry, made (with no content) if there was none. Valid until
    // the table next changes. nHash is the path's hash.
    Entry& entryFor(const SharedPath& rPath, std::size_t nHash);
    // Removes the path's entry if it names pContent.
    void erase(std::u16string_view aPath, std::size_t nHash, const DesktopContent* pContent);
    // Room for nCount entries in all without growing.
    void reserve(std::size_t nCount);

    std::size_t size() const noexcept { return m_nSize; }
    std::size_t capacity() const noexcept { return m_nCapacity; }

    template <class Visit> void forEach(Visit&& fVisit) const
    {
        for (std::size_t i = 0; i < m_nCapacity; ++i)
            if (m_pTags[i] != s_nFree)
                fVisit(m_pEntries[i]);
    }

private:
    static constexpr std::uint32_t s_nFree = 0;

    // Never s_nFree: a hash whose low half is zero takes the tag 1.
    static std::uint32_t tagOf(std::size_t nHash) noexcept
    {
        const auto nTag = static_cast<std::uint32_t>(nHash);
        return nTag == s_nFree ? 1 : nTag;
    }
    // The tag scaled onto the table: any capacity will do, not only powers of two.
    std::size_t homeOf(std::uint32_t nTag) const noexcept
    {
        return static_cast<std::size_t>((std::uint64_t(nTag) * m_nCapacity) >> 32);
    }
    std::size_t nextOf(std::size_t i) const noexcept { return i + 1 == m_nCapacity ? 0 : i + 1; }
    // The slot of the path, or npos.
    std::size_t slotOf(std::u16string_view aPath, std::uint32_t nTag) const noexcept;
    static bool fits(std::size_t nCount, std::size_t nCapacity) noexcept
    {
        return nCount * 8 <= nCapacity * 7;
    }
    void rebuild(std::size_t nCapacity);
    void shiftBackInto(std::size_t nFreed);

    std::unique_ptr<std::uint32_t[]> m_pTags;
    std::unique_ptr<Entry[]> m_pEntries;
    std::size_t m_nCapacity = 0;
    std::size_t m_nSize = 0;
};

} // namespace com::kel::vona::hierarchy

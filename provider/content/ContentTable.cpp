#include "content/ContentTable.hpp"

#include <algorithm>
#include <utility>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::size_t s_nSmallest = 8;
constexpr std::size_t s_nNone = std::size_t(-1);

} // namespace

std::size_t ContentTable::slotOf(std::u16string_view aPath, std::uint32_t nTag) const noexcept
{
    if (m_nCapacity == 0)
        return s_nNone;
    // Ends: the table is never full.
    for (std::size_t i = homeOf(nTag); m_pTags[i] != s_nFree; i = nextOf(i))
        if (m_pTags[i] == nTag && SharedPath::same(m_pEntries[i].aPath.view(), aPath))
            return i;
    return s_nNone;
}

DesktopContent* ContentTable::find(std::u16string_view aPath, std::size_t nHash) const noexcept
{
    const std::size_t i = slotOf(aPath, tagOf(nHash));
    return i == s_nNone ? nullptr : m_pEntries[i].pContent;
}

ContentTable::Entry& ContentTable::entryFor(const SharedPath& rPath, std::size_t nHash)
{
    if (!fits(m_nSize + 1, m_nCapacity))
        rebuild(std::max(s_nSmallest, 2 * m_nCapacity));
    // One walk: where the path is not found, the free slot that ended the
    // search is where it goes.
    const std::uint32_t nTag = tagOf(nHash);
    std::size_t i = homeOf(nTag);
    for (; m_pTags[i] != s_nFree; i = nextOf(i))
        if (m_pTags[i] == nTag && SharedPath::same(m_pEntries[i].aPath.view(), rPath.view()))
            return m_pEntries[i];
    m_pTags[i] = nTag;
    m_pEntries[i].aPath = rPath;
    ++m_nSize;
    return m_pEntries[i];
}

void ContentTable::erase(
    std::u16string_view aPath, std::size_t nHash, const DesktopContent* pContent)
{
    const std::size_t i = slotOf(aPath, tagOf(nHash));
    if (i == s_nNone || m_pEntries[i].pContent != pContent)
        return;
    m_pTags[i] = s_nFree;
    m_pEntries[i] = Entry();
    --m_nSize;
    shiftBackInto(i);
    // Half the room at a quarter full: a shrunken table is half full again,
    // so erasing and entering around the limit does not rebuild it each time.
    if (m_nCapacity > 8 * s_nSmallest && m_nSize * 4 < m_nCapacity)
        rebuild(m_nCapacity / 2);
}

void ContentTable::shiftBackInto(std::size_t nFreed)
{
    // Each following entry up to the next free slot moves into the freed one
    // if that lies on its way from its home, so every entry stays reachable
    // from its home without crossing a free slot.
    const auto distance = [this](std::size_t nFrom, std::size_t nTo) {
        return (nTo + m_nCapacity - nFrom) % m_nCapacity;
    };
    for (std::size_t j = nextOf(nFreed); m_pTags[j] != s_nFree; j = nextOf(j)) {
        if (distance(homeOf(m_pTags[j]), j) < distance(nFreed, j))
            continue;
        m_pTags[nFreed] = std::exchange(m_pTags[j], s_nFree);
        m_pEntries[nFreed] = std::exchange(m_pEntries[j], Entry());
        nFreed = j;
    }
}

void ContentTable::reserve(std::size_t nCount)
{
    // At least doubled: a deep walk reserves for each folder it reads, and
    // growing by each folder's names alone would rebuild the table every time.
    if (!fits(nCount, m_nCapacity))
        rebuild(std::max({ s_nSmallest, (nCount * 8 + 6) / 7, 2 * m_nCapacity }));
}

void ContentTable::rebuild(std::size_t nCapacity)
{
    std::unique_ptr<std::uint32_t[]> pOldTags = std::make_unique<std::uint32_t[]>(nCapacity);
    std::unique_ptr<Entry[]> pOldEntries = std::make_unique<Entry[]>(nCapacity);
    std::swap(pOldTags, m_pTags);
    std::swap(pOldEntries, m_pEntries);
    const std::size_t nOldCapacity = std::exchange(m_nCapacity, nCapacity);
    // The tags give every entry its new home: no path is read.
    for (std::size_t nOld = 0; nOld < nOldCapacity; ++nOld) {
        if (pOldTags[nOld] == s_nFree)
            continue;
        std::size_t i = homeOf(pOldTags[nOld]);
        while (m_pTags[i] != s_nFree)
            i = nextOf(i);
        m_pTags[i] = pOldTags[nOld];
        m_pEntries[i] = std::move(pOldEntries[nOld]);
    }
}

} // namespace com::kel::vona::hierarchy

// MemberMap: a folder's children by name, in one array and a table of positions.
#include "kinds/MemberMap.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace com::kel::vona::hierarchy {

MemberKey::MemberKey(const SharedPath& rPath, std::u16string_view aName)
    : m_aText(rPath)
    , m_nHash(hashOf(aName))
{
    const std::u16string_view aPath = rPath.view();
    if (aPath.size() >= aName.size()
        && SharedPath::same(aPath.substr(aPath.size() - aName.size()), aName))
        m_nStart = static_cast<std::uint32_t>(aPath.size() - aName.size());
    else
        m_aText = SharedPath(aName);
}

MemberKey::MemberKey(const SharedPath& rPath, std::uint32_t nStart)
    : m_aText(rPath)
    , m_nStart(nStart)
    , m_nHash(hashOf(view()))
{
}

MemberKey MemberKey::lastComponentOf(const SharedPath& rPath)
{
    // The name is the path's own end: nothing to compare it with.
    return MemberKey(rPath, static_cast<std::uint32_t>(SharedPath::nameStart(rPath.view())));
}

MemberMap::MemberMap(MemberMap&& rOther) noexcept { swap(rOther); }

MemberMap& MemberMap::operator=(MemberMap&& rOther) noexcept
{
    MemberMap aGone(std::move(rOther));
    swap(aGone);
    return *this;
}

void MemberMap::swap(MemberMap& rOther) noexcept
{
    m_aMembers.swap(rOther.m_aMembers);
    m_pSlots.swap(rOther.m_pSlots);
    m_pTags.swap(rOther.m_pTags);
    std::swap(m_nSlots, rOther.m_nSlots);
}

void MemberMap::clear() noexcept
{
    // The children are let go after the map is empty: one that goes with it
    // must find a consistent map, should anything it does look in.
    MemberMap aGone;
    swap(aGone);
}

std::size_t MemberMap::slotFor(std::u16string_view aName, std::uint32_t nHash) const noexcept
{
    const std::uint8_t nTag = tagOf(nHash);
    for (std::size_t nSlot = home(nHash);; nSlot = next(nSlot)) {
        const std::uint32_t nPosition = m_pSlots[nSlot];
        if (nPosition == s_nEmpty)
            return nSlot;
        if (m_pTags[nSlot] != nTag)
            continue;
        const MemberKey& rKey = m_aMembers[nPosition].aName;
        if (rKey.hash() == nHash && SharedPath::same(rKey.view(), aName))
            return nSlot;
    }
}

std::size_t MemberMap::slotOfPosition(std::uint32_t nPosition) const noexcept
{
    std::size_t nSlot = home(m_aMembers[nPosition].aName.hash());
    while (m_pSlots[nSlot] != nPosition)
        nSlot = next(nSlot);
    return nSlot;
}

const MemberMap::Member* MemberMap::find(std::u16string_view aName) const noexcept
{
    if (m_aMembers.empty())
        return nullptr;
    const std::uint32_t nPosition = m_pSlots[slotFor(aName, MemberKey::hashOf(aName))];
    return nPosition == s_nEmpty ? nullptr : &m_aMembers[nPosition];
}

bool MemberMap::insert(MemberKey aName, Reference<ucb::XContent> xContent)
{
    makeRoomFor(m_aMembers.size() + 1);
    const std::size_t nSlot = slotFor(aName.view(), aName.hash());
    if (m_pSlots[nSlot] != s_nEmpty)
        return false;
    append(nSlot, std::move(aName), std::move(xContent));
    return true;
}

void MemberMap::assign(MemberKey aName, Reference<ucb::XContent> xContent)
{
    makeRoomFor(m_aMembers.size() + 1);
    const std::size_t nSlot = slotFor(aName.view(), aName.hash());
    if (const std::uint32_t nPosition = m_pSlots[nSlot]; nPosition != s_nEmpty) {
        // The member's old child is let go once the new one holds its place.
        Reference<ucb::XContent> xOld
            = std::exchange(m_aMembers[nPosition].xContent, std::move(xContent));
        return;
    }
    append(nSlot, std::move(aName), std::move(xContent));
}

void MemberMap::append(std::size_t nSlot, MemberKey&& rName, Reference<ucb::XContent>&& rContent)
{
    m_pTags[nSlot] = tagOf(rName.hash());
    m_aMembers.push_back(Member { std::move(rName), std::move(rContent) });
    m_pSlots[nSlot] = static_cast<std::uint32_t>(m_aMembers.size() - 1);
}

bool MemberMap::erase(std::u16string_view aName)
{
    const Member* pMember = find(aName);
    if (pMember == nullptr)
        return false;
    erase(*pMember);
    return true;
}

void MemberMap::erase(const Member& rMember)
{
    const auto nPosition = static_cast<std::uint32_t>(&rMember - m_aMembers.data());
    const auto nLast = static_cast<std::uint32_t>(m_aMembers.size() - 1);
    emptySlot(slotOfPosition(nPosition));
    if (nPosition != nLast)
        m_pSlots[slotOfPosition(nLast)] = nPosition;
    // Let go after the map is whole again (see clear).
    Member aGone = std::move(m_aMembers[nPosition]);
    if (nPosition != nLast)
        m_aMembers[nPosition] = std::move(m_aMembers[nLast]);
    m_aMembers.pop_back();
}

void MemberMap::emptySlot(std::size_t nSlot) noexcept
{
    // Later slots of the same run move back into the gap where their probe
    // from home would pass it, so that no search stops short of them.
    const auto distance = [this](std::size_t nFrom, std::size_t nTo) {
        return (nTo + m_nSlots - nFrom) % m_nSlots;
    };
    for (std::size_t nNext = next(nSlot); m_pSlots[nNext] != s_nEmpty; nNext = next(nNext)) {
        const std::size_t nHome = home(m_aMembers[m_pSlots[nNext]].aName.hash());
        // Whether nHome lies cyclically in (nSlot, nNext]: then the entry stays.
        if (distance(nHome, nNext) < distance(nSlot, nNext))
            continue;
        m_pSlots[nSlot] = m_pSlots[nNext];
        m_pTags[nSlot] = m_pTags[nNext];
        nSlot = nNext;
    }
    m_pSlots[nSlot] = s_nEmpty;
}

void MemberMap::reserve(std::size_t nCount)
{
    if (nCount > m_aMembers.capacity())
        m_aMembers.reserve(nCount);
    makeRoomFor(nCount);
}

void MemberMap::makeRoomFor(std::size_t nCount)
{
    if (nCount >= s_nEmpty)
        throw std::length_error("too many members");
    // Never full: a search ends at an empty slot.
    if (nCount == 0 || (nCount * 8 <= m_nSlots * 7 && nCount < m_nSlots))
        return;
    // At least doubled: growing by one member at a time rebuilds seldom.
    rebuild(std::max<std::size_t>({ (nCount * 8 + 6) / 7 + 1, 2 * m_nSlots, 8 }));
}

void MemberMap::rebuild(std::size_t nSlots)
{
    m_pSlots = std::make_unique<std::uint32_t[]>(nSlots);
    m_pTags = std::make_unique_for_overwrite<std::uint8_t[]>(nSlots);
    std::fill_n(m_pSlots.get(), nSlots, s_nEmpty);
    m_nSlots = nSlots;
    for (std::uint32_t nPosition = 0; nPosition < m_aMembers.size(); ++nPosition) {
        const std::uint32_t nHash = m_aMembers[nPosition].aName.hash();
        std::size_t nSlot = home(nHash);
        while (m_pSlots[nSlot] != s_nEmpty)
            nSlot = next(nSlot);
        m_pSlots[nSlot] = nPosition;
        m_pTags[nSlot] = tagOf(nHash);
    }
}

} // namespace com::kel::vona::hierarchy

#pragma once

#include "content/DesktopContent.hpp"
#include "content/SharedPath.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/Reference.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace com::kel::vona::hierarchy {

// A member's key: its name (the top node's members: the whole path) as a
// view into the child's shared path at entry, which the key keeps, and the
// name's hash, worked out once.
class MemberKey {
public:
    // aName is normally the end of rPath's text; any other is kept apart.
    MemberKey(const SharedPath& rPath, std::u16string_view aName);
    // The path's last component (a child's path is normalized: no "/" ends it).
    static MemberKey lastComponentOf(const SharedPath& rPath);
    std::u16string_view view() const noexcept { return m_aText.view().substr(m_nStart); }
    operator std::u16string_view() const noexcept { return view(); }
    String str() const { return String(view()); }
    std::uint32_t hash() const noexcept { return m_nHash; }

    // The part of a name's hash that the keys keep.
    static std::uint32_t hashOf(std::u16string_view aName) noexcept
    {
        return static_cast<std::uint32_t>(SharedPath::Hash()(aName));
    }

private:
    // The end of rPath's text from nStart on.
    MemberKey(const SharedPath& rPath, std::uint32_t nStart);

    SharedPath m_aText;
    std::uint32_t m_nStart = 0;
    std::uint32_t m_nHash = 0;
};

// A folder's children by name. Every child of a listed folder has an entry,
// so an entry is small and no allocation of its own: the entries lie in one
// array, in the order they came (a first reading: the directory's), and a
// table of their positions, open addressed (linear probing, filled up to
// 7/8), finds them by name. Beside each position the table keeps 8 bits of
// the name's hash: a probe reads an entry only when they are equal. Removing
// one moves the last entry into its place.
class MemberMap {
public:
    struct Member {
        MemberKey aName;
        // Keeps the child alive while it is a member.
        Reference<ucb::XContent> xContent;

        DesktopContent* child() const { return static_cast<DesktopContent*>(xContent.get()); }
    };
    using const_iterator = std::vector<Member>::const_iterator;

    MemberMap() = default;
    MemberMap(const MemberMap&) = delete;
    MemberMap& operator=(const MemberMap&) = delete;
    MemberMap(MemberMap&& rOther) noexcept;
    MemberMap& operator=(MemberMap&& rOther) noexcept;

    std::size_t size() const noexcept { return m_aMembers.size(); }
    bool empty() const noexcept { return m_aMembers.empty(); }
    const_iterator begin() const noexcept { return m_aMembers.begin(); }
    const_iterator end() const noexcept { return m_aMembers.end(); }

    // The member of that name, or null; valid until the map changes.
    const Member* find(std::u16string_view aName) const noexcept;
    bool contains(std::u16string_view aName) const noexcept { return find(aName) != nullptr; }
    // Enters the child unless the name has a member already; false then.
    bool insert(MemberKey aName, Reference<ucb::XContent> xContent);
    // Enters the child under the name, in place of the member it had (whose key stays).
    void assign(MemberKey aName, Reference<ucb::XContent> xContent);
    // rMember is one of this map's.
    void erase(const Member& rMember);
    bool erase(std::u16string_view aName);
    // Room for nCount members without another rehash.
    void reserve(std::size_t nCount);
    void clear() noexcept;
    void swap(MemberMap& rOther) noexcept;

private:
    static constexpr std::uint32_t s_nEmpty = UINT32_MAX;

    // The table slot that holds the position, or the empty slot where a member of that
    // name would go.
    std::size_t slotFor(std::u16string_view aName, std::uint32_t nHash) const noexcept;
    std::size_t slotOfPosition(std::uint32_t nPosition) const noexcept;
    // A new last member, found from the empty slot nSlot.
    void append(std::size_t nSlot, MemberKey&& rName, Reference<ucb::XContent>&& rContent);
    // The hash scaled onto the table: any number of slots will do, not only powers of two.
    std::size_t home(std::uint32_t nHash) const noexcept
    {
        return static_cast<std::size_t>((std::uint64_t(nHash) * m_nSlots) >> 32);
    }
    std::size_t next(std::size_t nSlot) const noexcept
    {
        return nSlot + 1 == m_nSlots ? 0 : nSlot + 1;
    }
    // The bits beside a position: the low ones, as the home comes from the high ones.
    static std::uint8_t tagOf(std::uint32_t nHash) noexcept { return std::uint8_t(nHash); }
    // Makes the table big enough for nCount members, at most 7/8 full.
    void makeRoomFor(std::size_t nCount);
    void rebuild(std::size_t nSlots);
    void emptySlot(std::size_t nSlot) noexcept;

    std::vector<Member> m_aMembers;
    // Positions in m_aMembers, s_nEmpty where none, and their tags; m_nSlots of each.
    std::unique_ptr<std::uint32_t[]> m_pSlots;
    std::unique_ptr<std::uint8_t[]> m_pTags;
    std::size_t m_nSlots = 0;
};

} // namespace com::kel::vona::hierarchy

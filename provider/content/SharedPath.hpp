#pragma once

#include <vona/Types.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace com::kel::vona::hierarchy {

// An immutable path that several holders share without a copy each: a
// content, its identifier and its registry entry hold one block of text.
// Copies count references; the block goes with the last holder.
class SharedPath {
public:
    SharedPath() noexcept = default;
    explicit SharedPath(std::u16string_view aText);
    // aFolder + "/" + aName in one block; no second slash after a folder ending in one ("/").
    static SharedPath joined(std::u16string_view aFolder, std::u16string_view aName);
    SharedPath(const SharedPath& rOther) noexcept;
    SharedPath(SharedPath&& rOther) noexcept;
    SharedPath& operator=(SharedPath aOther) noexcept;
    ~SharedPath();

    std::u16string_view view() const noexcept;
    String str() const { return String(view()); }
    bool empty() const noexcept { return m_pBlock == nullptr; }
    // What Hash gives for the text. Worked out when asked: the tables that
    // hold paths keep what they need of it beside their entries, and a block
    // without it is a size class smaller for most paths (every child has one).
    std::size_t hash() const noexcept { return Hash()(view()); }

    // Hashing by the text, also of plain texts for lookups, so that finding
    // an entry makes no block.
    struct Hash {
        std::size_t operator()(std::u16string_view aText) const noexcept;
    };

    // Equal texts, compared as bytes: the standard compare of char16_t texts
    // takes several instructions for every character.
    static bool same(std::u16string_view aFirst, std::u16string_view aSecond) noexcept
    {
        return aFirst.size() == aSecond.size()
            && std::memcmp(aFirst.data(), aSecond.data(), aFirst.size() * sizeof(char16_t)) == 0;
    }

    // Where the last component of a path begins: just after its last slash,
    // 0 without one. Every property read of a title or of IsHidden asks.
    static std::size_t nameStart(std::u16string_view aPath) noexcept;

private:
    // Half-words: a path is far shorter than 4G code units.
    struct Block {
        std::atomic<std::uint32_t> nCount;
        std::uint32_t nLength;
    };

    // A block for nLength code units, its text still to be written.
    static Block* makeBlock(std::size_t nLength);
    char16_t* text() noexcept;

    Block* m_pBlock = nullptr; // null for the empty text
};

} // namespace com::kel::vona::hierarchy

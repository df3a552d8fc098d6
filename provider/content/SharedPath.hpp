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
    // What Hash gives for the text, worked out once when the block was made.
    std::size_t hash() const noexcept;

    // Hashing and comparing by the text, also with plain texts for lookups,
    // so that finding an entry makes no block. The hash is noexcept on
    // purpose: the standard library then keeps no hash beside each entry and
    // asks again for those of the few entries of a bucket as it walks them
    // (a path's is kept in its block, a member's name is short), and a node
    // of a key and a pointer fits a smaller allocation. Every child has two
    // such nodes: the registry's and its folder's.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view aText) const noexcept;
        std::size_t operator()(const SharedPath& rPath) const noexcept { return rPath.hash(); }
    };
    struct Equal {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& rFirst, const B& rSecond) const noexcept
        {
            return same(textOf(rFirst), textOf(rSecond));
        }
    };

    // Equal texts, compared as bytes: the standard compare of char16_t texts
    // takes several instructions for every character.
    static bool same(std::u16string_view aFirst, std::u16string_view aSecond) noexcept
    {
        return aFirst.size() == aSecond.size()
            && std::memcmp(aFirst.data(), aSecond.data(), aFirst.size() * sizeof(char16_t)) == 0;
    }

private:
    // Half-words: a path is far shorter than 4G code units. The hash is kept:
    // the maps that hold paths as keys find their buckets' entries by it.
    struct Block {
        std::atomic<std::uint32_t> nCount;
        std::uint32_t nLength;
        std::size_t nHash;
    };

    // A block for nLength code units, its text still to be written.
    static Block* makeBlock(std::size_t nLength);
    // The hash of the written text, kept in the block.
    void keepHash() noexcept;
    char16_t* text() noexcept;

    static std::u16string_view textOf(const SharedPath& rPath) noexcept { return rPath.view(); }
    static std::u16string_view textOf(std::u16string_view aText) noexcept { return aText; }

    Block* m_pBlock = nullptr; // null for the empty text
};

} // namespace com::kel::vona::hierarchy

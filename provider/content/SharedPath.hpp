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

    // Hashing and comparing by the text, also with plain texts for lookups,
    // so that finding an entry makes no block. The hash is noexcept on
    // purpose: the standard library then keeps no hash beside each entry
    // (it hashes the few entries of a bucket again as it walks them), and a
    // node of a path and a pointer fits a smaller allocation. Every child
    // has two such nodes: the registry's and its folder's.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view aText) const noexcept;
        std::size_t operator()(const SharedPath& rPath) const noexcept
        {
            return (*this)(rPath.view());
        }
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
    // Half-words: a path is far shorter than 4G code units, and the smaller
    // header saves a malloc step for about half of the paths.
    struct Block {
        std::atomic<std::uint32_t> nCount;
        std::uint32_t nLength;
    };

    // A block for nLength code units, its text still to be written.
    static Block* makeBlock(std::size_t nLength);
    char16_t* text() noexcept;

    static std::u16string_view textOf(const SharedPath& rPath) noexcept { return rPath.view(); }
    static std::u16string_view textOf(std::u16string_view aText) noexcept { return aText; }

    Block* m_pBlock = nullptr; // null for the empty text
};

} // namespace com::kel::vona::hierarchy

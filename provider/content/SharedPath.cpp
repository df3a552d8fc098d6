// SharedPath: one counted block holding a path's text, shared by its holders.
#include "content/SharedPath.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

namespace com::kel::vona::hierarchy {

SharedPath::Block* SharedPath::makeBlock(std::size_t nLength)
{
    // The header keeps the length in 32 bits. Without this test the cast below would cut a longer
    // one short, and view() would show only part of the text.
    if (nLength > UINT32_MAX)
        throw std::length_error("path too long");
    // The text follows the block's header in the same allocation.
    void* pMemory = ::operator new(sizeof(Block) + nLength * sizeof(char16_t));
    // The count starts at 1 for the caller, which stores the pointer without adding to it.
    return new (pMemory) Block { { 1 }, static_cast<std::uint32_t>(nLength) };
}

char16_t* SharedPath::text() noexcept
{
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(m_pBlock) + sizeof(Block));
}

SharedPath::SharedPath(std::u16string_view aText)
{
    // An empty text gets no block, since empty() tests for the null pointer alone.
    if (aText.empty())
        return;
    m_pBlock = makeBlock(aText.size());
    std::memcpy(text(), aText.data(), aText.size() * sizeof(char16_t));
}

SharedPath SharedPath::joined(std::u16string_view aFolder, std::u16string_view aName)
{
    // "/home" and "a" need 5 + 1 + 1 = 7 units, "/" and "a" only 1 + 0 + 1 = 2. An empty folder
    // gets the slash too, giving "/a".
    const std::size_t nSlash = aFolder.ends_with(u'/') ? 0 : 1;
    SharedPath aPath;
    aPath.m_pBlock = makeBlock(aFolder.size() + nSlash + aName.size());
    char16_t* pText = aPath.text();
    std::memcpy(pText, aFolder.data(), aFolder.size() * sizeof(char16_t));
    if (nSlash)
        pText[aFolder.size()] = u'/';
    std::memcpy(pText + aFolder.size() + nSlash, aName.data(), aName.size() * sizeof(char16_t));
    return aPath;
}

SharedPath::SharedPath(const SharedPath& rOther) noexcept
    : m_pBlock(rOther.m_pBlock)
{
    // Relaxed is enough: rOther's own reference keeps the block alive meanwhile, and its text no
    // longer changes.
    if (m_pBlock)
        m_pBlock->nCount.fetch_add(1, std::memory_order_relaxed);
}

SharedPath::SharedPath(SharedPath&& rOther) noexcept
    : m_pBlock(std::exchange(rOther.m_pBlock, nullptr))
{
}

SharedPath& SharedPath::operator=(SharedPath aOther) noexcept
{
    // The parameter is already a copy or a moved-from source, so self-assignment is harmless. The
    // old block leaves with aOther, whose destructor drops that reference.
    std::swap(m_pBlock, aOther.m_pBlock);
    return *this;
}

SharedPath::~SharedPath()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder.
    // Acquire-release ordering makes the other holders' reads finish before the memory is freed.
    if (m_pBlock && m_pBlock->nCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_pBlock->~Block();
        ::operator delete(m_pBlock);
    }
}

std::u16string_view SharedPath::view() const noexcept
{
    // Never a null pointer, not even for the empty text: whoever copies the
    // characters may hand the pointer to memcpy.
    if (!m_pBlock)
        return u"";
    return { reinterpret_cast<const char16_t*>(
                 reinterpret_cast<const char*>(m_pBlock) + sizeof(Block)),
        m_pBlock->nLength };
}

std::size_t SharedPath::Hash::operator()(std::u16string_view aText) const noexcept
{
    return std::hash<std::u16string_view>()(aText);
}

std::size_t SharedPath::nameStart(std::u16string_view aPath) noexcept
{
    // Four code units at a time from the end, as one word each: the standard
    // search of a char16_t text takes one unit at a time. A word with a slash
    // in it leaves the last few units to the plain loop.
    constexpr std::uint64_t nSlashes = 0x002F002F002F002FULL;
    constexpr std::uint64_t nOnes = 0x0001000100010001ULL;
    constexpr std::uint64_t nTops = 0x8000800080008000ULL;
    const char16_t* pText = aPath.data();
    std::size_t nEnd = aPath.size();
    for (; nEnd >= 4; nEnd -= 4) {
        std::uint64_t nWord = 0;
        std::memcpy(&nWord, pText + nEnd - 4, sizeof nWord);
        const std::uint64_t nApart = nWord ^ nSlashes; // a slash's unit is zero
        if (((nApart - nOnes) & ~nApart & nTops) != 0)
            break;
    }
    while (nEnd > 0 && pText[nEnd - 1] != u'/')
        --nEnd;
    return nEnd;
}

} // namespace com::kel::vona::hierarchy

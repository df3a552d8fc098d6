// SharedPath: one counted block holding a path's text, shared by its holders.
#include "content/SharedPath.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

namespace com::kel::vona::hierarchy {

SharedPath::SharedPath(std::u16string_view aText)
{
    if (aText.empty())
        return;
    if (aText.size() > UINT32_MAX)
        throw std::length_error("path too long");
    // The text follows the block's header in the same allocation.
    void* pMemory = ::operator new(sizeof(Block) + aText.size() * sizeof(char16_t));
    m_pBlock = new (pMemory) Block { { 1 }, static_cast<std::uint32_t>(aText.size()) };
    std::memcpy(
        static_cast<char*>(pMemory) + sizeof(Block), aText.data(), aText.size() * sizeof(char16_t));
}

SharedPath::SharedPath(const SharedPath& rOther) noexcept
    : m_pBlock(rOther.m_pBlock)
{
    if (m_pBlock)
        m_pBlock->nCount.fetch_add(1, std::memory_order_relaxed);
}

SharedPath::SharedPath(SharedPath&& rOther) noexcept
    : m_pBlock(std::exchange(rOther.m_pBlock, nullptr))
{
}

SharedPath& SharedPath::operator=(SharedPath aOther) noexcept
{
    std::swap(m_pBlock, aOther.m_pBlock);
    return *this;
}

SharedPath::~SharedPath()
{
    if (m_pBlock && m_pBlock->nCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_pBlock->~Block();
        ::operator delete(m_pBlock);
    }
}

std::u16string_view SharedPath::view() const noexcept
{
    if (!m_pBlock)
        return {};
    return { reinterpret_cast<const char16_t*>(
                 reinterpret_cast<const char*>(m_pBlock) + sizeof(Block)),
        m_pBlock->nLength };
}

std::size_t SharedPath::Hash::operator()(std::u16string_view aText) const
{
    return std::hash<std::u16string_view>()(aText);
}

} // namespace com::kel::vona::hierarchy

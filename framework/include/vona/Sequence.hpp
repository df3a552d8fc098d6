#pragma once

/// @file
/// Sequences that share their elements until one is written.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <vona/Type.hpp>

namespace com::kel::vona {

/// A sequence shares its elements between copies and copies them on the first
/// write, so that large byte blocks pass from stream to pump to client without
/// being copied. The elements live in one block with their count and the
/// number of sequences sharing them.
template <class T> class Sequence {
    static_assert(!std::is_same_v<T, bool>, "use Sequence<Int8> for flags");

public:
    using value_type = T;
    using const_iterator = const T*;

    Sequence() = default;
    explicit Sequence(Int32 nLength)
    {
        if (nLength > 0) {
            m_pBlock = Block::make(std::size_t(nLength));
            fill([&](T* pTo) { std::uninitialized_value_construct_n(pTo, std::size_t(nLength)); },
                std::size_t(nLength));
        }
    }
    Sequence(std::initializer_list<T> aInit)
        : Sequence(aInit.begin(), Int32(aInit.size()))
    {
    }
    Sequence(const T* pElements, Int32 nLength)
    {
        if (nLength > 0) {
            m_pBlock = Block::make(std::size_t(nLength));
            fill([&](T* pTo) { std::uninitialized_copy_n(pElements, nLength, pTo); },
                std::size_t(nLength));
        }
    }
    explicit Sequence(std::vector<T> aElements)
    {
        if (!aElements.empty()) {
            m_pBlock = Block::make(aElements.size());
            fill([&](T* pTo) { std::uninitialized_move(aElements.begin(), aElements.end(), pTo); },
                aElements.size());
        }
    }
    Sequence(const Sequence& rOther) noexcept
        : m_pBlock(rOther.m_pBlock)
    {
        if (m_pBlock)
            m_pBlock->nShares.fetch_add(1, std::memory_order_relaxed);
    }
    Sequence(Sequence&& rOther) noexcept
        : m_pBlock(std::exchange(rOther.m_pBlock, nullptr))
    {
    }
    Sequence& operator=(const Sequence& rOther) noexcept
    {
        Sequence aCopy(rOther);
        std::swap(m_pBlock, aCopy.m_pBlock);
        return *this;
    }
    Sequence& operator=(Sequence&& rOther) noexcept
    {
        Sequence aTaken(std::move(rOther));
        std::swap(m_pBlock, aTaken.m_pBlock);
        return *this;
    }
    ~Sequence() { Block::drop(m_pBlock); }

    Int32 getLength() const { return Int32(size()); }
    std::size_t size() const { return m_pBlock ? m_pBlock->nSize : 0; }
    bool empty() const { return size() == 0; }

    const T& operator[](Int32 nIndex) const { return m_pBlock->elements()[nIndex]; }
    T& operator[](Int32 nIndex)
    {
        detach();
        return m_pBlock->elements()[nIndex];
    }

    const T* getConstArray() const { return m_pBlock ? m_pBlock->elements() : nullptr; }
    T* getArray()
    {
        detach();
        return m_pBlock ? m_pBlock->elements() : nullptr;
    }
    const T* begin() const { return getConstArray(); }
    const T* end() const { return getConstArray() + size(); }

    /// Changes the length; new elements are default values, the others stay.
    void realloc(Int32 nLength)
    {
        if (nLength <= 0) {
            Block::drop(std::exchange(m_pBlock, nullptr));
            return;
        }
        const std::size_t nNew = std::size_t(nLength);
        if (!ownsAlone() || nNew > m_pBlock->nCapacity)
            regrow(nNew, nNew);
        Block& rBlock = *m_pBlock;
        if (nNew < rBlock.nSize)
            std::destroy(rBlock.elements() + nNew, rBlock.elements() + rBlock.nSize);
        else
            std::uninitialized_value_construct(
                rBlock.elements() + rBlock.nSize, rBlock.elements() + nNew);
        rBlock.nSize = nNew;
    }

    void push_back(const T& rElement)
    {
        // The element may be one of this sequence's own: it is copied before
        // the block it lives in can go.
        T aElement(rElement);
        if (!ownsAlone() || m_pBlock->nSize == m_pBlock->nCapacity)
            regrow(size() + 1, std::max<std::size_t>(4, 2 * size()));
        new (m_pBlock->elements() + m_pBlock->nSize) T(std::move(aElement));
        ++m_pBlock->nSize;
    }

    /// True when other sequences hold these very elements too.
    bool isShared() const
    {
        return m_pBlock && m_pBlock->nShares.load(std::memory_order_acquire) > 1;
    }
    /// True when both hold the same elements (not merely equal ones).
    bool sharesElementsWith(const Sequence& rOther) const
    {
        return m_pBlock && m_pBlock == rOther.m_pBlock;
    }

    bool operator==(const Sequence& rOther) const
    {
        return m_pBlock == rOther.m_pBlock
            || std::equal(begin(), end(), rOther.begin(), rOther.end());
    }

private:
    struct Block {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        /// Dropped with acquire-release and read with acquire: a holder that
        /// finds itself alone sees every write of those that went before.
        std::atomic<std::size_t> nShares { 1 };
        std::size_t nSize = 0;
        std::size_t nCapacity = 0;

        /// The elements start right after the block's own fields.
        static constexpr std::size_t head()
        {
            return (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
        }
        T* elements()
        {
            return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(this) + head()));
        }

        static Block* make(std::size_t nCapacity)
        {
            Block* pBlock = new (::operator new(head() + nCapacity * sizeof(T))) Block;
            pBlock->nCapacity = nCapacity;
            return pBlock;
        }
        static void free(Block* pBlock) noexcept
        {
            pBlock->~Block();
            ::operator delete(pBlock);
        }
        static void drop(Block* pBlock) noexcept
        {
            if (!pBlock || pBlock->nShares.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            std::destroy_n(pBlock->elements(), pBlock->nSize);
            free(pBlock);
        }
    };

    /// Fills a new block's first nCount elements; a failure frees the block.
    template <class Construct> void fill(Construct aConstruct, std::size_t nCount)
    {
        try {
            aConstruct(m_pBlock->elements());
        } catch (...) {
            Block::free(std::exchange(m_pBlock, nullptr));
            throw;
        }
        m_pBlock->nSize = nCount;
    }

    bool ownsAlone() const { return m_pBlock && !isShared(); }

    void detach()
    {
        if (isShared())
            regrow(m_pBlock->nSize, m_pBlock->nSize);
    }

    /// A block of its own with room for nCapacity, holding the first nKeep
    /// elements (at most the present ones): moved when this sequence held them
    /// alone, copied otherwise.
    void regrow(std::size_t nKeep, std::size_t nCapacity)
    {
        Block* pNew = Block::make(std::max(nKeep, nCapacity));
        const std::size_t nTaken = std::min(nKeep, size());
        try {
            if (ownsAlone() && std::is_nothrow_move_constructible_v<T>)
                std::uninitialized_move_n(m_pBlock->elements(), nTaken, pNew->elements());
            else if (nTaken)
                std::uninitialized_copy_n(m_pBlock->elements(), nTaken, pNew->elements());
        } catch (...) {
            Block::free(pNew);
            throw;
        }
        pNew->nSize = nTaken;
        Block::drop(std::exchange(m_pBlock, pNew));
    }

    Block* m_pBlock = nullptr;
};

template <class T> struct TypeOf<Sequence<T>> {
    static const Type& get()
    {
        static const Type aType(TypeClass::SEQUENCE, "[]" + TypeOf<T>::get().getName());
        return aType;
    }
};

} // namespace com::kel::vona

#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include <vona/Type.hpp>

namespace com::kel::vona {

// A sequence shares its elements between copies and copies them on the first
// write, so that large byte blocks pass from stream to pump to client without
// being copied.
template <class T> class Sequence {
    static_assert(!std::is_same_v<T, bool>, "use Sequence<Int8> for flags");

public:
    using value_type = T;
    using const_iterator = const T*;

    Sequence() = default;
    explicit Sequence(Int32 nLength)
        : m_pData(nLength > 0 ? std::make_shared<std::vector<T>>(std::size_t(nLength)) : nullptr)
    {
    }
    Sequence(std::initializer_list<T> aInit)
        : m_pData(aInit.size() ? std::make_shared<std::vector<T>>(aInit) : nullptr)
    {
    }
    Sequence(const T* pElements, Int32 nLength)
        : m_pData(nLength > 0 ? std::make_shared<std::vector<T>>(pElements, pElements + nLength)
                              : nullptr)
    {
    }
    explicit Sequence(std::vector<T> aElements)
        : m_pData(
            aElements.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(aElements)))
    {
    }

    Int32 getLength() const { return Int32(size()); }
    std::size_t size() const { return m_pData ? m_pData->size() : 0; }
    bool empty() const { return size() == 0; }

    const T& operator[](Int32 nIndex) const { return (*m_pData)[std::size_t(nIndex)]; }
    T& operator[](Int32 nIndex)
    {
        detach();
        return (*m_pData)[std::size_t(nIndex)];
    }

    const T* getConstArray() const { return m_pData ? m_pData->data() : nullptr; }
    T* getArray()
    {
        detach();
        return m_pData ? m_pData->data() : nullptr;
    }
    const T* begin() const { return getConstArray(); }
    const T* end() const { return getConstArray() + size(); }

    // Changes the length; new elements are default values, the others stay.
    void realloc(Int32 nLength)
    {
        if (nLength <= 0) {
            m_pData.reset();
            return;
        }
        detach();
        if (!m_pData)
            m_pData = std::make_shared<std::vector<T>>();
        m_pData->resize(std::size_t(nLength));
    }

    void push_back(const T& rElement)
    {
        detach();
        if (!m_pData)
            m_pData = std::make_shared<std::vector<T>>();
        m_pData->push_back(rElement);
    }

    bool operator==(const Sequence& rOther) const
    {
        return m_pData == rOther.m_pData
            || std::equal(begin(), end(), rOther.begin(), rOther.end());
    }

private:
    void detach()
    {
        if (m_pData && m_pData.use_count() > 1)
            m_pData = std::make_shared<std::vector<T>>(*m_pData);
    }

    std::shared_ptr<std::vector<T>> m_pData;
};

template <class T> struct TypeOf<Sequence<T>> {
    static const Type& get()
    {
        static const Type aType(TypeClass::SEQUENCE, "[]" + TypeOf<T>::get().getName());
        return aType;
    }
};

} // namespace com::kel::vona

#pragma once

/// @file
/// Counted references to interfaces.

#include <utility>

#include <vona/Any.hpp>

namespace com::kel::vona {

/// Tag for adopting a pointer that was already acquired for the new reference.
struct NoAcquireTag {
    explicit NoAcquireTag() = default;
};
inline constexpr NoAcquireTag NoAcquire {};

/// A counted reference to an interface (or to an implementation object).
template <class T> class Reference {
public:
    Reference() noexcept = default;
    Reference(std::nullptr_t) noexcept { }
    Reference(T* pInterface) noexcept
        : m_pInterface(pInterface)
    {
        if (m_pInterface)
            m_pInterface->acquire();
    }
    Reference(T* pInterface, NoAcquireTag) noexcept
        : m_pInterface(pInterface)
    {
    }
    Reference(const Reference& rOther) noexcept
        : Reference(rOther.m_pInterface)
    {
    }
    Reference(Reference&& rOther) noexcept
        : m_pInterface(std::exchange(rOther.m_pInterface, nullptr))
    {
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Reference(const Reference<U>& rOther)
    noexcept
        : Reference(static_cast<T*>(rOther.get()))
    {
    }

    /// Query construction: empty when the object does not offer T.
    template <class U> Reference(const Reference<U>& rOther, QueryTag)
    {
        if (rOther.is())
            adopt(rOther->queryInterface(getType<T>()));
    }
    Reference(lang::XInterface* pInterface, QueryTag);
    Reference(const Any& rAny, QueryTag)
    {
        if (rAny.getValueTypeClass() == TypeClass::INTERFACE)
            *this = Reference(rAny.getInterface(), Query);
    }

    ~Reference()
    {
        if (m_pInterface)
            m_pInterface->release();
    }

    Reference& operator=(const Reference& rOther) noexcept
    {
        set(rOther.m_pInterface);
        return *this;
    }
    Reference& operator=(Reference&& rOther) noexcept
    {
        if (this != &rOther) {
            T* pOld = std::exchange(m_pInterface, std::exchange(rOther.m_pInterface, nullptr));
            if (pOld)
                pOld->release();
        }
        return *this;
    }

    T* get() const noexcept { return m_pInterface; }
    T* operator->() const noexcept { return m_pInterface; }
    bool is() const noexcept { return m_pInterface != nullptr; }
    explicit operator bool() const noexcept { return is(); }

    void set(T* pInterface) noexcept
    {
        if (pInterface)
            pInterface->acquire();
        T* pOld = std::exchange(m_pInterface, pInterface);
        if (pOld)
            pOld->release();
    }
    void clear() noexcept { set(nullptr); }

    /// Hands the pointer over without releasing it.
    T* release() noexcept { return std::exchange(m_pInterface, nullptr); }

private:
    /// Takes over the answer's reference instead of counting a second one.
    void adopt(Any aAnswer)
    {
        if (aAnswer.getValueType() == getType<T>())
            *this = Reference(static_cast<T*>(aAnswer.takeInterface()), NoAcquire);
    }

    T* m_pInterface = nullptr;
};

template <class T> struct TypeOf<Reference<T>> {
    static const Type& get() { return TypeOf<T>::get(); }
};

/// The object's identity: its XInterface, not acquired (valid while the
/// reference holds the object); null for an empty reference.
template <class T> lang::XInterface* identityOf(const Reference<T>& rReference)
{
    return Reference<lang::XInterface>(rReference, Query).get();
}

/// Two references are equal when they reach the same object.
template <class T, class U> bool operator==(const Reference<T>& rFirst, const Reference<U>& rSecond)
{
    if (static_cast<const void*>(rFirst.get()) == static_cast<const void*>(rSecond.get()))
        return true;
    return identityOf(rFirst) == identityOf(rSecond);
}

} // namespace com::kel::vona

#pragma once

#include <concepts>
#include <memory>
#include <type_traits>

#include <vona/Sequence.hpp>
#include <vona/Type.hpp>

namespace com::kel::vona {

namespace lang {
class XInterface;
}
template <class T> class Reference;

// Tag for constructing a reference by querying for its interface:
// Reference<XContent> xContent(xSomething, vona::Query);
struct QueryTag {
    explicit QueryTag() = default;
};
inline constexpr QueryTag Query {};

template <class T> inline constexpr bool isReference_ = false;
template <class T> inline constexpr bool isReference_<Reference<T>> = true;

[[noreturn]] void throwAnyCastError(const Type& rWanted, const Type& rHeld);

// A value of any framework type together with its type. Copies share the
// (immutable) value; a void Any holds nothing. Interface references are held
// as the XInterface of the interface they were stored as.
class Any {
public:
    Any() noexcept = default;
    template <class T>
    requires(
        !std::is_same_v<std::remove_cvref_t<T>,
            Any> && !isReference_<std::remove_cvref_t<T>> && !std::is_array_v<std::remove_reference_t<T>>)
        Any(const T& rValue)
        : m_pHolder(std::make_shared<ValueHolder<T>>(rValue))
    {
    }
    Any(const char16_t* pText)
        : Any(String(pText))
    {
    }
    template <class T>
    Any(const Reference<T>& rReference)
        : Any(getType<T>(), rReference.get())
    {
    }

    bool hasValue() const { return m_pHolder != nullptr; }
    const Type& getValueType() const;
    TypeClass getValueTypeClass() const { return getValueType().getTypeClass(); }
    String getValueTypeName() const { return getValueType().getTypeName(); }

    // Exact type, except that integers widen (byte to short to long to hyper,
    // any of them to double) and interfaces are queried.
    template <class T> bool get(T& rValue) const;
    template <class T> T get() const
    {
        T aValue {};
        if (!get(aValue))
            throwAnyCastError(getType<T>(), getValueType());
        return aValue;
    }
    template <class T> bool has() const
    {
        if constexpr (isReference_<T>) {
            T aProbe;
            return getValueTypeClass() == TypeClass::INTERFACE && get(aProbe) && aProbe.is();
        } else {
            return getValueType() == getType<T>();
        }
    }

    // The held interface, not acquired; null unless an interface is held.
    lang::XInterface* getInterface() const;

    void clear() noexcept { m_pHolder.reset(); }

    bool operator==(const Any& rOther) const;

private:
    struct Holder {
        virtual ~Holder() = default;
        virtual const Type& type() const = 0;
        virtual const void* data() const = 0;
        virtual bool equals(const Holder& rOther) const = 0;
    };
    template <class T> struct ValueHolder final : Holder {
        explicit ValueHolder(const T& rValue)
            : m_aValue(rValue)
        {
        }
        const Type& type() const override { return getType<T>(); }
        const void* data() const override { return &m_aValue; }
        bool equals(const Holder& rOther) const override
        {
            if constexpr (std::equality_comparable<T>)
                return m_aValue == *static_cast<const T*>(rOther.data());
            else
                return this == &rOther;
        }
        T m_aValue;
    };
    struct InterfaceHolder;

    Any(const Type& rInterfaceType, lang::XInterface* pInterface);
    bool getInteger(Int64& rValue) const;

    std::shared_ptr<const Holder> m_pHolder;
};

template <> struct TypeOf<Any> {
    static const Type& get()
    {
        static const Type aType(TypeClass::ANY, "any");
        return aType;
    }
};

template <class T> bool Any::get(T& rValue) const
{
    if constexpr (isReference_<T>) {
        if (getValueTypeClass() != TypeClass::INTERFACE)
            return false;
        using Interface = std::remove_pointer_t<decltype(rValue.get())>;
        lang::XInterface* pHeld = getInterface();
        if (!pHeld || getValueType() == getType<Interface>())
            rValue = T(static_cast<Interface*>(pHeld));
        else
            rValue = T(pHeld, Query);
        return true;
    } else if constexpr (std::is_same_v<T, Any>) {
        rValue = *this;
        return true;
    } else {
        if (!m_pHolder)
            return false;
        if (m_pHolder->type() == getType<T>()) {
            rValue = *static_cast<const T*>(m_pHolder->data());
            return true;
        }
        if constexpr (
            std::is_same_v<T,
                Int16> || std::is_same_v<T, Int32> || std::is_same_v<T, Int64> || std::is_same_v<T, double>) {
            Int64 nValue = 0;
            if (getInteger(nValue) && getType<T>().getTypeClass() > getValueTypeClass()) {
                rValue = T(nValue);
                return true;
            }
        }
        return false;
    }
}

} // namespace com::kel::vona

#pragma once

/// @file
/// A value of any framework type, with its type.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include <vona/Sequence.hpp>
#include <vona/Type.hpp>

namespace com::kel::vona {

namespace lang {
class XInterface;
}
template <class T> class Reference;

/// Tag for constructing a reference by querying for its interface:
/// Reference<XContent> xContent(xSomething, vona::Query);
struct QueryTag {
    explicit QueryTag() = default;
};
inline constexpr QueryTag Query {};

template <class T> inline constexpr bool isReference_ = false;
template <class T> inline constexpr bool isReference_<Reference<T>> = true;

[[noreturn]] void throwAnyCastError(const Type& rWanted, const Type& rHeld);

/// Says how a record whose values nearly always fit 8 bytes is kept in the Any
/// itself: pack gives false for a value that does not fit, which is then
/// shared as any other record is. Equal values pack to equal bits.
template <class T> struct InlinePacking {
};
template <class T>
concept packsInline_ = requires(const T& rValue, Int64& rBits)
{
    {
        InlinePacking<T>::pack(rValue, rBits)
        } -> std::same_as<bool>;
    {
        InlinePacking<T>::unpack(rBits)
        } -> std::same_as<T>;
};

/// A value of any framework type together with its type. Scalars, enums and
/// the values of records that say how (InlinePacking) are kept in the Any
/// itself and interface references as a counted pointer; larger values are
/// shared (immutable) between copies. A void Any holds nothing.
/// Interface references are held as the XInterface of the interface they were
/// stored as.
class Any {
public:
    Any() noexcept = default;
    template <class T>
    requires(
        !std::is_same_v<std::remove_cvref_t<T>,
            Any> && !isReference_<std::remove_cvref_t<T>> && !std::is_array_v<std::remove_reference_t<T>>)
        Any(const T& rValue)
    {
        if constexpr (isInline_<T>) {
            std::memcpy(&m_aValue.nBits, &rValue, sizeof(T));
            m_nTypeAndStorage = tagged(getType<T>(), Storage::INLINE);
        } else if constexpr (std::is_same_v<T, String>) {
            m_aValue.pShared = makeStringHolder(rValue);
            m_nTypeAndStorage = tagged(getType<T>(), Storage::SHARED);
        } else if constexpr (packsInline_<T>) {
            if (InlinePacking<T>::pack(rValue, m_aValue.nBits)) {
                m_nTypeAndStorage = tagged(getType<T>(), Storage::INLINE);
            } else {
                m_aValue.pShared = new ValueHolder<T>(rValue);
                m_nTypeAndStorage = tagged(getType<T>(), Storage::SHARED);
            }
        } else {
            m_aValue.pShared = new ValueHolder<T>(rValue);
            m_nTypeAndStorage = tagged(getType<T>(), Storage::SHARED);
        }
    }
    Any(const char16_t* pText)
        : Any(std::u16string_view(pText))
    {
    }
    /// A string of the characters viewed, copied once into the Any's own block.
    explicit Any(std::u16string_view aText)
        : m_nTypeAndStorage(tagged(getType<String>(), Storage::SHARED))
    {
        m_aValue.pShared = makeStringHolder(aText);
    }
    template <class T>
    Any(const Reference<T>& rReference)
        : Any(getType<T>(), rReference.get())
    {
    }
    /// Takes over the reference's hold, which leaves it null: no count to add and drop.
    template <class T>
    Any(Reference<T>&& rReference) noexcept
        : m_nTypeAndStorage(tagged(getType<T>(), Storage::INTERFACE))
    {
        m_aValue.pInterface = rReference.release();
    }

    Any(const Any& rOther) noexcept
        : m_nTypeAndStorage(rOther.m_nTypeAndStorage)
        , m_aValue(rOther.m_aValue)
    {
        retain();
    }
    Any(Any&& rOther) noexcept
        : m_nTypeAndStorage(std::exchange(rOther.m_nTypeAndStorage, 0))
        , m_aValue(std::exchange(rOther.m_aValue, Value {}))
    {
    }
    Any& operator=(const Any& rOther) noexcept
    {
        Any aCopy(rOther);
        swap(aCopy);
        return *this;
    }
    Any& operator=(Any&& rOther) noexcept
    {
        Any aTaken(std::move(rOther));
        swap(aTaken);
        return *this;
    }
    ~Any() { drop(); }

    bool hasValue() const { return m_nTypeAndStorage != 0; }
    /// Void, or kept in the Any's own bits (scalars, enums, records packed
    /// inline): such a value holds no object, and saying so needs no type.
    bool isKeptInline() const { return storage() <= Storage::INLINE; }
    const Type& getValueType() const { return hasValue() ? *type() : getType<void>(); }
    TypeClass getValueTypeClass() const { return getValueType().getTypeClass(); }
    String getValueTypeName() const { return getValueType().getTypeName(); }

    /// Exact type, except that integers widen (byte to short to long to hyper,
    /// any of them to double) and interfaces are queried.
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

    /// The held string's characters without a copy, valid as long as this Any
    /// holds them; false (and rText unchanged) unless a string is held.
    bool viewString(std::u16string_view& rText) const
    {
        if (!hasValue() || *type() != getType<String>())
            return false;
        rText = stringValue();
        return true;
    }

    /// The held interface, not acquired; null unless an interface is held.
    lang::XInterface* getInterface() const
    {
        return storage() == Storage::INTERFACE ? m_aValue.pInterface : nullptr;
    }
    /// Hands the held interface over with its reference and leaves the Any
    /// void; null (and the Any unchanged) unless an interface is held.
    lang::XInterface* takeInterface() noexcept
    {
        if (storage() != Storage::INTERFACE)
            return nullptr;
        m_nTypeAndStorage = 0;
        return std::exchange(m_aValue, Value {}).pInterface;
    }

    void clear() noexcept { Any().swap(*this); }
    void swap(Any& rOther) noexcept
    {
        std::swap(m_nTypeAndStorage, rOther.m_nTypeAndStorage);
        std::swap(m_aValue, rOther.m_aValue);
    }

    bool operator==(const Any& rOther) const;

private:
    template <class... Interfaces>
    friend Any queryInterfaces(const Type& rType, Interfaces*... pInterfaces);

    template <class T>
    static constexpr bool isInline_ = std::is_arithmetic_v<T> || std::is_enum_v<T>;

    struct Holder {
        virtual ~Holder() = default;
        virtual const void* data() const = 0;
        virtual bool equals(const Holder& rOther) const = 0;
        mutable std::atomic<std::size_t> m_nRefCount { 1 };
    };
    template <class T> struct ValueHolder final : Holder {
        explicit ValueHolder(const T& rValue)
            : m_aValue(rValue)
        {
        }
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

    /// A string keeps its characters in its holder's own block: one allocation, not two.
    struct StringHolder;
    static const Holder* makeStringHolder(std::u16string_view aText);
    std::u16string_view stringValue() const;

    enum class Storage : unsigned char { NONE, INLINE, INTERFACE, SHARED };
    union Value {
        Int64 nBits = 0; // an inline value in its first bytes, the rest zero
        lang::XInterface* pInterface;
        const Holder* pShared;
    };

    /// The interface type must outlive the Any (getType's types do).
    Any(const Type& rInterfaceType, lang::XInterface* pInterface) noexcept;

    template <class T> T inlineValue() const
    {
        static_assert(sizeof(T) <= sizeof(Int64) && std::is_trivially_copyable_v<T>);
        T aValue;
        std::memcpy(&aValue, &m_aValue.nBits, sizeof(T));
        return aValue;
    }
    template <class T> const T& sharedValue() const
    {
        return *static_cast<const T*>(m_aValue.pShared->data());
    }

    void retain() const noexcept
    {
        if (storage() == Storage::SHARED)
            m_aValue.pShared->m_nRefCount.fetch_add(1, std::memory_order_relaxed);
        else if (storage() == Storage::INTERFACE)
            acquireInterface();
    }
    void drop() noexcept
    {
        if (storage() == Storage::SHARED) {
            if (m_aValue.pShared->m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete m_aValue.pShared;
        } else if (storage() == Storage::INTERFACE) {
            releaseInterface();
        }
    }
    void acquireInterface() const noexcept;
    void releaseInterface() const noexcept;
    bool getInteger(Int64& rValue) const;
    bool equalsInline(const Any& rOther) const;

    /// The held type's address with the storage in its two low bits (0: void).
    static std::uintptr_t tagged(const Type& rType, Storage eStorage)
    {
        static_assert(alignof(Type) > 3);
        return reinterpret_cast<std::uintptr_t>(&rType) | std::uintptr_t(eStorage);
    }
    const Type* type() const
    {
        return reinterpret_cast<const Type*>(m_nTypeAndStorage & ~std::uintptr_t(3));
    }
    Storage storage() const { return Storage(m_nTypeAndStorage & 3); }

    std::uintptr_t m_nTypeAndStorage = 0;
    Value m_aValue;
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
        if (!hasValue())
            return false;
        if (*type() == getType<T>()) {
            if constexpr (isInline_<T>)
                rValue = inlineValue<T>();
            else if constexpr (std::is_same_v<T, String>)
                rValue = stringValue();
            else if constexpr (packsInline_<T>)
                rValue = storage() == Storage::INLINE ? InlinePacking<T>::unpack(m_aValue.nBits)
                                                      : sharedValue<T>();
            else
                rValue = sharedValue<T>();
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

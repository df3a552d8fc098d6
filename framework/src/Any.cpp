// Any: a value of any framework type together with its type.
#include <vona/Any.hpp>

#include <com/kel/vona/lang.hpp>

#include <new>

namespace com::kel::vona {

Any::Any(const Type& rInterfaceType, lang::XInterface* pInterface) noexcept
    : m_nTypeAndStorage(tagged(rInterfaceType, Storage::INTERFACE))
{
    m_aValue.pInterface = pInterface;
    acquireInterface();
}

void Any::acquireInterface() const noexcept
{
    if (m_aValue.pInterface)
        m_aValue.pInterface->acquire();
}

void Any::releaseInterface() const noexcept
{
    if (m_aValue.pInterface)
        m_aValue.pInterface->release();
}

// The characters follow the holder in the same block.
struct Any::StringHolder final : Any::Holder {
    explicit StringHolder(std::u16string_view aText) noexcept
        : m_nLength(aText.size())
    {
        // An empty view may have no characters at all to copy from.
        if (!aText.empty())
            std::memcpy(
                static_cast<void*>(this + 1), aText.data(), aText.size() * sizeof(char16_t));
    }
    std::u16string_view text() const
    {
        return { reinterpret_cast<const char16_t*>(this + 1), m_nLength };
    }
    const void* data() const override { return this; }
    bool equals(const Holder& rOther) const override
    {
        return text() == static_cast<const StringHolder&>(rOther).text();
    }
    // The block is larger than the object: handed back as a whole.
    static void operator delete(void* pBlock) { ::operator delete(pBlock); }

    std::size_t m_nLength;
};

const Any::Holder* Any::makeStringHolder(std::u16string_view aText)
{
    static_assert(alignof(StringHolder) % alignof(char16_t) == 0);
    void* pBlock = ::operator new(sizeof(StringHolder) + aText.size() * sizeof(char16_t));
    return new (pBlock) StringHolder(aText);
}

std::u16string_view Any::stringValue() const
{
    return static_cast<const StringHolder*>(m_aValue.pShared)->text();
}

bool Any::getInteger(Int64& rValue) const
{
    switch (getValueTypeClass()) {
    case TypeClass::BYTE:
        rValue = inlineValue<Int8>();
        return true;
    case TypeClass::SHORT:
        rValue = inlineValue<Int16>();
        return true;
    case TypeClass::LONG:
        rValue = inlineValue<Int32>();
        return true;
    case TypeClass::HYPER:
        rValue = inlineValue<Int64>();
        return true;
    default:
        return false;
    }
}

// Equal bits are equal values (a copy equals its original, as shared values
// always did); doubles also compare by value, so that 0.0 equals -0.0.
bool Any::equalsInline(const Any& rOther) const
{
    if (m_aValue.nBits == rOther.m_aValue.nBits)
        return true;
    return getValueTypeClass() == TypeClass::DOUBLE
        && inlineValue<double>() == rOther.inlineValue<double>();
}

bool Any::operator==(const Any& rOther) const
{
    if (storage() != rOther.storage())
        return false;
    if (!hasValue())
        return true;
    if (!(*type() == *rOther.type()))
        return false;
    switch (storage()) {
    case Storage::INLINE:
        return equalsInline(rOther);
    case Storage::INTERFACE:
        return m_aValue.pInterface == rOther.m_aValue.pInterface
            || identityOf(Reference<lang::XInterface>(m_aValue.pInterface))
            == identityOf(Reference<lang::XInterface>(rOther.m_aValue.pInterface));
    default:
        return m_aValue.pShared == rOther.m_aValue.pShared
            || m_aValue.pShared->equals(*rOther.m_aValue.pShared);
    }
}

static_assert(sizeof(Any) == 2 * sizeof(void*), "a type and a value or pointer");

void throwAnyCastError(const Type& rWanted, const Type& rHeld)
{
    throw lang::IllegalArgumentException(
        fromAscii("expected a value of type " + rWanted.getName() + ", got " + rHeld.getName()));
}

} // namespace com::kel::vona

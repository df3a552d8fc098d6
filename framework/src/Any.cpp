// Any: a value of any framework type together with its type.
#include <vona/Any.hpp>

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona {

struct Any::InterfaceHolder final : Any::Holder {
    InterfaceHolder(const Type& rType, lang::XInterface* pInterface)
        : m_aType(rType)
        , m_pInterface(pInterface)
    {
        if (m_pInterface)
            m_pInterface->acquire();
    }
    ~InterfaceHolder() override
    {
        if (m_pInterface)
            m_pInterface->release();
    }
    const Type& type() const override { return m_aType; }
    const void* data() const override { return m_pInterface; }
    bool equals(const Holder& rOther) const override
    {
        auto* pOther = static_cast<lang::XInterface*>(const_cast<void*>(rOther.data()));
        return identityOf(Reference<lang::XInterface>(m_pInterface))
            == identityOf(Reference<lang::XInterface>(pOther));
    }

    Type m_aType;
    lang::XInterface* m_pInterface;
};

Any::Any(const Type& rInterfaceType, lang::XInterface* pInterface)
    : m_pHolder(std::make_shared<InterfaceHolder>(rInterfaceType, pInterface))
{
}

const Type& Any::getValueType() const
{
    static const Type aVoid;
    return m_pHolder ? m_pHolder->type() : aVoid;
}

lang::XInterface* Any::getInterface() const
{
    if (getValueTypeClass() != TypeClass::INTERFACE)
        return nullptr;
    return static_cast<lang::XInterface*>(const_cast<void*>(m_pHolder->data()));
}

bool Any::getInteger(Int64& rValue) const
{
    const void* pData = m_pHolder ? m_pHolder->data() : nullptr;
    switch (getValueTypeClass()) {
    case TypeClass::BYTE:
        rValue = *static_cast<const Int8*>(pData);
        return true;
    case TypeClass::SHORT:
        rValue = *static_cast<const Int16*>(pData);
        return true;
    case TypeClass::LONG:
        rValue = *static_cast<const Int32*>(pData);
        return true;
    case TypeClass::HYPER:
        rValue = *static_cast<const Int64*>(pData);
        return true;
    default:
        return false;
    }
}

bool Any::operator==(const Any& rOther) const
{
    if (m_pHolder == rOther.m_pHolder)
        return true;
    if (!m_pHolder || !rOther.m_pHolder || !(m_pHolder->type() == rOther.m_pHolder->type()))
        return false;
    return m_pHolder->equals(*rOther.m_pHolder);
}

void throwAnyCastError(const Type& rWanted, const Type& rHeld)
{
    throw lang::IllegalArgumentException(
        fromAscii("expected a value of type " + rWanted.getName() + ", got " + rHeld.getName()));
}

} // namespace com::kel::vona

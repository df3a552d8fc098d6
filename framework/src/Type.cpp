// Type: type classes and full names, and the table that getType finds them in.
#include <vona/Type.hpp>

#include <vona/Strings.hpp>

namespace com::kel::vona {

Type::Type()
    : m_eClass(TypeClass::VOID)
    , m_aName("void")
{
}

Type::Type(TypeClass eClass, std::string aName)
    : m_eClass(eClass)
    , m_aName(std::move(aName))
{
}

String Type::getTypeName() const { return fromAscii(m_aName); }

} // namespace com::kel::vona

// Type: type classes and full names, and the table that getType finds them in.
#include <vona/Type.hpp>

#include <functional>

#include <vona/Strings.hpp>

namespace com::kel::vona {

Type::Type()
    : m_eClass(TypeClass::VOID)
    , m_aName("void")
    , m_nNameHash(std::hash<std::string> {}(m_aName))
{
}

Type::Type(TypeClass eClass, std::string aName)
    : m_eClass(eClass)
    , m_aName(std::move(aName))
    , m_nNameHash(std::hash<std::string> {}(m_aName))
{
}

String Type::getTypeName() const { return fromAscii(m_aName); }

} // namespace com::kel::vona

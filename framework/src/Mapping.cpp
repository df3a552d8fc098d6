// Mappings between the "vona" and "kelabi5" environments.
#include <vona/Mapping.hpp>

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona {

namespace {

bool isKnownEnvironment(const String& rName) { return rName == u"vona" || rName == u"kelabi5"; }

} // namespace

void* Mapping::mapInterface(void* pInterface, const Type& rType) const
{
    // Both environments use the same object pointers here, so mapping converts nothing: it asks
    // the object for rType.
    if (!m_bValid || !pInterface || rType.getTypeClass() != TypeClass::INTERFACE)
        return nullptr;
    Any aAnswer = static_cast<lang::XInterface*>(pInterface)->queryInterface(rType);
    // An object without the interface answers with a value of another type, which becomes null.
    if (aAnswer.getValueType() != rType)
        return nullptr;
    lang::XInterface* pMapped = aAnswer.getInterface();
    // aAnswer drops its reference on return, so the caller gets one of its own and must release
    // it.
    if (pMapped)
        pMapped->acquire();
    return pMapped;
}

// Two known names make a valid mapping, also when they are the same; with an unknown one
// mapInterface() returns null.
Mapping getMappingByName(const String& rFrom, const String& rTo, const String&)
{
    return Mapping(isKnownEnvironment(rFrom) && isKnownEnvironment(rTo));
}

} // namespace com::kel::vona

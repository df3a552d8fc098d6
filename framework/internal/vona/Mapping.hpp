#pragma once

#include <vona/Reference.hpp>
#include <vona/Type.hpp>
#include <vona/Types.hpp>

namespace com::kel::vona {

// Hands interface pointers from one environment to another. Both
// environments this runtime knows ("vona" and "kelabi5") live in the same
// process and share one representation: an interface pointer is the
// lang::XInterface* of the interface it stands for, as an Any holds it.
class Mapping {
public:
    // No mapping: is() is false.
    Mapping() = default;

    bool is() const { return m_bValid; }

    // The object behind pInterface as the interface rType, acquired for the
    // caller; null when pInterface is null, the object does not offer rType,
    // or this is no mapping.
    void* mapInterface(void* pInterface, const Type& rType) const;

    // The same for a typed reference on the receiving side.
    template <class T> Reference<T> mapTo(void* pInterface) const
    {
        return Reference<T>(
            static_cast<T*>(static_cast<lang::XInterface*>(mapInterface(pInterface, getType<T>()))),
            NoAcquire);
    }

private:
    friend Mapping getMappingByName(const String&, const String&, const String&);
    explicit Mapping(bool bValid)
        : m_bValid(bValid)
    {
    }

    bool m_bValid = false;
};

// The mapping between two of the known environments (in either direction, or
// from one to itself); an invalid mapping for any other name. The purpose is
// not used.
Mapping getMappingByName(const String& rFrom, const String& rTo, const String& rPurpose);

// The pointer that stands for xInterface in either environment (not acquired).
template <class T> void* toEnvironmentPointer(const Reference<T>& xInterface)
{
    return static_cast<lang::XInterface*>(xInterface.get());
}

} // namespace com::kel::vona

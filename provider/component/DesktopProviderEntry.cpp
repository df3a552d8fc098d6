// The three functions by which the framework's loader finds the library.
#include "component/SuperRootContent.hpp"

#include <com/kel/vona/registry.hpp>
#include <vona/ComponentEntry.hpp>
#include <vona/Factory.hpp>
#include <vona/Mapping.hpp>

#include <cstdio>
#include <cstring>

using namespace com::kel::vona;

namespace {

constexpr char16_t aImplementationName[] = u"com.kel.vona.hierarchy.UnixDesktopService";
constexpr char16_t aServiceName[] = u"com.kel.vona.hierarchy.Desktop";
// Made up of the two names above: "/", the implementation name, "/VONA/SERVICES/" and the service
// name. A change to either name must be repeated here.
constexpr char16_t aServiceKey[]
    = u"/com.kel.vona.hierarchy.UnixDesktopService/VONA/SERVICES/com.kel.vona.hierarchy.Desktop";
constexpr char16_t aVonaEnvironment[] = u"vona";
constexpr char16_t aLocalEnvironment[] = u"kelabi5";

} // namespace

VONA_DECLARE_COMPONENT_ENTRIES();

VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey)
{
    if (!pRegistryKey)
        return false;
    // The key arrives as a pointer of the "vona" environment and has to be mapped before it can be
    // called through a local reference.
    Mapping aToLocal = getMappingByName(aVonaEnvironment, aLocalEnvironment, String());
    if (!aToLocal.is())
        return false;
    Reference<registry::XRegistryKey> xKey = aToLocal.mapTo<registry::XRegistryKey>(pRegistryKey);
    if (!xKey.is())
        return false;
    xKey->createKey(aServiceKey);
    return true;
}

VONA_COMPONENT_EXPORT void* createComponentFactory(
    const char16_t* pImplementationName, void* pServiceManager)
{
    // Both directions are needed: the service manager comes in through the first mapping, the
    // finished factory goes out through the second.
    Mapping aToLocal = getMappingByName(aVonaEnvironment, aLocalEnvironment, String());
    Mapping aToVona = getMappingByName(aLocalEnvironment, aVonaEnvironment, String());
    if (!aToLocal.is() || !aToVona.is())
        return nullptr;
    Reference<lang::XMultiServiceFactory> xServiceManager;
    // A null service manager is accepted; the factory is then created with an empty reference.
    if (pServiceManager)
        xServiceManager = aToLocal.mapTo<lang::XMultiServiceFactory>(pServiceManager);
    // The null test must come first, since the comparison builds a String from the pointer.
    if (!pImplementationName || String(pImplementationName) != aImplementationName) {
        std::fputs("wrong implementation\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    // Only the creating function is handed over, no root is made here. When called, that function
    // returns the living root if there is one and otherwise makes a new one.
    Reference<lang::XSingleServiceFactory> xFactory = createSingleFactory(xServiceManager,
        aImplementationName, &hierarchy::SuperRootContent::createSuperRootInstance,
        Sequence<String>({ String(aServiceName) }));
    if (!xFactory.is()) {
        std::fputs("could not get a factory\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    return aToVona.mapInterface(
        toEnvironmentPointer(xFactory), getType<lang::XSingleServiceFactory>());
}

VONA_COMPONENT_EXPORT VersionRecord* GetVersionInfo()
{
    // Each call allocates a new record and no pointer to it is kept here, so it passes to the
    // caller.
    auto* pRecord = new VersionRecord;
    std::strcpy(pRecord->versionNumber, "569");
    std::strcpy(pRecord->buildDate, "May  3 2000");
    std::strcpy(pRecord->buildTime, "12:03:40");
    pRecord->minorLetter = 'u';
    std::strcpy(pRecord->buildNumber, "5135");
    return pRecord;
}

// The three functions by which the framework's loader finds the trash can service.
#include "TrashCanContent.hpp"

#include <com/kel/vona/registry.hpp>
#include <trash/TrashCanNames.hpp>
#include <vona/ComponentEntry.hpp>
#include <vona/Factory.hpp>
#include <vona/Mapping.hpp>

#include <cstring>

using namespace com::kel::vona;
using ucb::TrashCanContent;
using ucb::TrashCanNames;

namespace {

constexpr char16_t VONA_ENVIRONMENT[] = u"vona";
constexpr char16_t LOCAL_ENVIRONMENT[] = u"kelabi5";

String serviceKey()
{
    return String(u"/") + TrashCanNames::IMPLEMENTATION + u"/VONA/SERVICES/"
        + TrashCanNames::SERVICE;
}

} // namespace

VONA_DECLARE_COMPONENT_ENTRIES();

VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey)
{
    if (!pRegistryKey)
        return false;
    Mapping aToLocal = getMappingByName(VONA_ENVIRONMENT, LOCAL_ENVIRONMENT, String());
    Reference<registry::XRegistryKey> xKey = aToLocal.mapTo<registry::XRegistryKey>(pRegistryKey);
    if (!xKey.is())
        return false;
    xKey->createKey(serviceKey());
    return true;
}

VONA_COMPONENT_EXPORT void* createComponentFactory(
    const char16_t* pImplementationName, void* pServiceManager)
{
    if (!pImplementationName || String(pImplementationName) != TrashCanNames::IMPLEMENTATION)
        return nullptr;
    Mapping aToLocal = getMappingByName(VONA_ENVIRONMENT, LOCAL_ENVIRONMENT, String());
    Mapping aToVona = getMappingByName(LOCAL_ENVIRONMENT, VONA_ENVIRONMENT, String());
    Reference<lang::XMultiServiceFactory> xServiceManager;
    if (pServiceManager)
        xServiceManager = aToLocal.mapTo<lang::XMultiServiceFactory>(pServiceManager);
    Reference<lang::XSingleServiceFactory> xFactory
        = createSingleFactory(xServiceManager, TrashCanNames::IMPLEMENTATION,
            &TrashCanContent::createInstance, Sequence<String>({ String(TrashCanNames::SERVICE) }));
    if (!xFactory.is())
        return nullptr;
    return aToVona.mapInterface(
        toEnvironmentPointer(xFactory), getType<lang::XSingleServiceFactory>());
}

VONA_COMPONENT_EXPORT VersionRecord* GetVersionInfo()
{
    auto* pRecord = new VersionRecord {};
    std::strcpy(pRecord->buildTime, __TIME__);
    std::strcpy(pRecord->buildDate, __DATE__);
    std::strcpy(pRecord->versionNumber, "1");
    pRecord->minorLetter = 'a';
    std::strcpy(pRecord->buildNumber, "1");
    return pRecord;
}

// The three functions by which the framework's loader finds the desktop connector service.
#include <vona/SingleServiceEntry.hpp>

#include "UnxDesktopConnectorManager.hpp"

using namespace com::kel::vona;
using hierarchy::UnxDesktopConnectorManager;

namespace {

const SingleServiceEntry g_aEntry { UnxDesktopConnectorManager::IMPLEMENTATION_NAME,
    UnxDesktopConnectorManager::SERVICE_NAME, &UnxDesktopConnectorManager::createInstance };

} // namespace

VONA_DECLARE_COMPONENT_ENTRIES();

VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey)
{
    return g_aEntry.writeInfo(pRegistryKey);
}

VONA_COMPONENT_EXPORT void* createComponentFactory(
    const char16_t* pImplementationName, void* pServiceManager)
{
    return g_aEntry.createFactory(pImplementationName, pServiceManager);
}

VONA_COMPONENT_EXPORT VersionRecord* GetVersionInfo()
{
    return newVersionRecord(__TIME__, __DATE__);
}

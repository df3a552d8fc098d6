// The three functions by which the framework's loader finds the trash can service.
#include "TrashCanContent.hpp"

#include <trash/TrashCanNames.hpp>
#include <vona/SingleServiceEntry.hpp>

using namespace com::kel::vona;
using ucb::TrashCanContent;
using ucb::TrashCanNames;

namespace {

const SingleServiceEntry g_aEntry { TrashCanNames::IMPLEMENTATION, TrashCanNames::SERVICE,
    &TrashCanContent::createInstance };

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

// The three functions by which the framework's loader finds the desktop connector service.
#include <vona/SingleServiceEntry.hpp>

#include "UnxDesktopConnectorManager.hpp"

using namespace com::kel::vona;
using hierarchy::UnxDesktopConnectorManager;

namespace {

const SingleServiceEntry g_aEntry { UnxDesktopConnectorManager::IMPLEMENTATION_NAME,
    UnxDesktopConnectorManager::SERVICE_NAME, &UnxDesktopConnectorManager::createInstance };

} // namespace

VONA_SINGLE_SERVICE_ENTRIES(g_aEntry)

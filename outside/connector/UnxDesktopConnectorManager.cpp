// The connector service: connectors and the desktop look for a desktop session.
#include "UnxDesktopConnectorManager.hpp"

#include "SystemDesktopInfo.hpp"
#include "TypeTexts.hpp"
#include "UnxDesktopConnector.hpp"

namespace com::kel::vona::hierarchy {

// Makes the service object and, through it, a new connector or desktop-look object at each call. A
// connector combines the caller's environment with type and icon tables shared across the process;
// the look object reads process settings only, so its environment argument is unused.
Reference<lang::XInterface> UnxDesktopConnectorManager::createInstance(
    const Reference<lang::XMultiServiceFactory>&)
{
    return Reference<lang::XInterface>(
        static_cast<XUnxDesktopConnectorManager*>(new UnxDesktopConnectorManager));
}

Any UnxDesktopConnectorManager::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XUnxDesktopConnectorManager*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<XUnxDesktopConnector> UnxDesktopConnectorManager::getConnector(
    const UnxDesktopEnvironment& environment)
{
    // The tables are chosen here once: a later change of icon theme reaches new connectors, not
    // this one.
    return Reference<XUnxDesktopConnector>(
        new UnxDesktopConnector(environment, TypeTexts::shared()));
}

Reference<XSystemDesktopInfo> UnxDesktopConnectorManager::getDesktopInfo(
    const UnxDesktopEnvironment&)
{
    return Reference<XSystemDesktopInfo>(new SystemDesktopInfo);
}

} // namespace com::kel::vona::hierarchy

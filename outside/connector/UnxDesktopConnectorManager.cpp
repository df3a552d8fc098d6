#include "UnxDesktopConnectorManager.hpp"

#include "GtkSettings.hpp"
#include "SystemDesktopInfo.hpp"
#include "UnxDesktopConnector.hpp"

namespace com::kel::vona::hierarchy {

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
    auto pMimeDatabase = std::make_shared<const MimeDatabase>(MimeDatabase::standardDirectories());
    auto pIconFinder = std::make_shared<IconFinder>(
        GtkSettings::get("gtk-icon-theme-name"), IconFinder::standardBaseDirectories());
    return Reference<XUnxDesktopConnector>(
        new UnxDesktopConnector(environment, std::move(pMimeDatabase), std::move(pIconFinder)));
}

Reference<XSystemDesktopInfo> UnxDesktopConnectorManager::getDesktopInfo(
    const UnxDesktopEnvironment&)
{
    return Reference<XSystemDesktopInfo>(new SystemDesktopInfo);
}

} // namespace com::kel::vona::hierarchy

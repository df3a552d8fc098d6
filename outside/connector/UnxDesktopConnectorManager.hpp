#pragma once

#include <com/kel/vona/hierarchy.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

// The service object: hands out connectors and the desktop's look for a desktop session.
class UnxDesktopConnectorManager : public WeakObject, public XUnxDesktopConnectorManager {
public:
    static constexpr char16_t IMPLEMENTATION_NAME[]
        = u"com.kel.vona.hierarchy.UnxDesktopConnectorManagerImpl";
    static constexpr char16_t SERVICE_NAME[] = u"com.kel.vona.hierarchy.UnxDesktop";

    static Reference<lang::XInterface> createInstance(
        const Reference<lang::XMultiServiceFactory>& xServiceManager);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // Each connector uses the MIME database and the icon settings of the process environment
    // as they are when it is made; connectors made for the same ones share them.
    Reference<XUnxDesktopConnector> getConnector(const UnxDesktopEnvironment& environment) override;
    Reference<XSystemDesktopInfo> getDesktopInfo(const UnxDesktopEnvironment& environment) override;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <vona/WeakObject.hpp>

namespace com::kel::vona {

// What components and built-in instances hold of the service manager: it
// forwards every call while the manager lives and does not keep it alive.
class ServiceManagerHandle final : public WeakObject, public lang::XMultiServiceFactory {
public:
    explicit ServiceManagerHandle(const Reference<lang::XMultiServiceFactory>& xManager);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<lang::XInterface> createInstance(const String& rServiceName) override;
    Reference<lang::XInterface> createInstanceWithArguments(
        const String& rServiceName, const Sequence<Any>& rArguments) override;
    Sequence<String> getAvailableServiceNames() override;

private:
    Reference<lang::XMultiServiceFactory> manager() const;

    WeakReference<lang::XMultiServiceFactory> m_aManager;
};

} // namespace com::kel::vona

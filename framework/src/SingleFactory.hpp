/*
 * Wraps a plain creation function in a reference-counted object that hands out instances and
 * answers questions about the service's names. createInstanceWithArguments builds on
 * createInstance and then passes the arguments to the new instance. The members are set in the
 * constructor and only read afterwards.
 */
#pragma once

#include <vona/Factory.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona {

class SingleFactory final : public WeakObject,
                            public lang::XSingleServiceFactory,
                            public lang::XServiceInfo {
public:
    SingleFactory(const Reference<lang::XMultiServiceFactory>& xServiceManager,
        const String& rImplementationName, InstanceFunction pCreateInstance,
        const Sequence<String>& rServiceNames);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<lang::XInterface> createInstance() override;
    Reference<lang::XInterface> createInstanceWithArguments(
        const Sequence<Any>& rArguments) override;

    String getImplementationName() override;
    bool supportsService(const String& rServiceName) override;
    Sequence<String> getSupportedServiceNames() override;

private:
    Reference<lang::XMultiServiceFactory> m_xServiceManager;
    String m_aImplementationName;
    // Must not be null, since createInstance calls it without a test.
    InstanceFunction m_pCreateInstance;
    Sequence<String> m_aServiceNames;
};

} // namespace com::kel::vona

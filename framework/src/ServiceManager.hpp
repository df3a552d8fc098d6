/*
 * Finds the implementation behind a service name, looking at built-in services before registered
 * components, and lets its factory make the instance. The constructor fills the component list and
 * the service index, which are only read from then on. Factories and the handle are made on first
 * demand and kept, which is what the mutex protects.
 */
#pragma once

#include <unordered_map>
#include <vector>

#include <vona/Factory.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona {

class ServiceManager final : public WeakObject, public lang::XMultiServiceFactory {
public:
    // One implementation found in the registry.
    struct Component {
        String aImplementationName;
        Sequence<String> aServiceNames;
        std::string aLibrary; // absolute path
    };

    explicit ServiceManager(std::vector<Component> aComponents);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<lang::XInterface> createInstance(const String& rServiceName) override;
    Reference<lang::XInterface> createInstanceWithArguments(
        const String& rServiceName, const Sequence<Any>& rArguments) override;
    Sequence<String> getAvailableServiceNames() override;

private:
    struct Factory {
        // Empty until the first successful request for the implementation.
        Reference<lang::XSingleServiceFactory> xFactory;
        InstanceFunction pBuiltin = nullptr; // what a built-in factory was made from
    };

    // Takes the mutex itself and returns an empty reference for an unknown service.
    Reference<lang::XSingleServiceFactory> findFactory(const String& rServiceName);
    // The caller must hold the mutex.
    Reference<lang::XMultiServiceFactory> handle();

    Mutex m_aMutex;
    std::vector<Component> m_aComponents;
    std::unordered_map<String, std::size_t> m_aServices; // service to first component offering it
    std::unordered_map<String, Factory> m_aFactories; // by implementation name
    // A strong reference; the handle refers back weakly.
    Reference<lang::XMultiServiceFactory> m_xHandle;
};

} // namespace com::kel::vona

// The service manager: components read from the registry, instances made by service name.
#include "ServiceManager.hpp"

#include <algorithm>
#include <filesystem>

#include "BuiltinServices.hpp"
#include "ComponentLoader.hpp"
#include "ServiceManagerHandle.hpp"
#include <vona/Path.hpp>
#include <vona/Registry.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/TextConversion.hpp>

namespace com::kel::vona {

namespace {

// Treats each key directly below the root as an implementation and collects its library and
// services. A registry that can't be opened makes open throw, and no list is returned.
std::vector<ServiceManager::Component> readComponents(const std::string& rRegistryPath)
{
    // Relative library paths count from the folder of the registry file, not from the working
    // directory: with a registry in /opt/app, "lib/x.so" becomes /opt/app/lib/x.so. An absolute
    // location replaces the folder.
    std::filesystem::path aFolder = std::filesystem::absolute(rRegistryPath).parent_path();
    Reference<registry::XSimpleRegistry> xRegistry = createSimpleRegistry();
    // Paths in the registry are UTF-8 with the private-use byte rule, whatever
    // the locale, so that any file name comes back byte for byte.
    xRegistry->open(pathToString(rRegistryPath, VONA_TEXTENCODING_UTF8), true, false);
    std::vector<ServiceManager::Component> aComponents;
    for (const Reference<registry::XRegistryKey>& xImplementation :
        xRegistry->getRootKey()->openKeys()) {
        Reference<registry::XRegistryKey> xLocation = xImplementation->openKey(u"VONA/LOCATION");
        // A key without a location has no library to load, so it is left out.
        if (!xLocation.is() || !xLocation->hasValue())
            continue;
        ServiceManager::Component aComponent;
        aComponent.aImplementationName = basenameOf(xImplementation->getKeyName());
        aComponent.aLibrary
            = (aFolder / stringToPath(xLocation->getStringValue(), VONA_TEXTENCODING_UTF8))
                  .lexically_normal()
                  .string();
        // The service names are the names of the child keys; their values aren't read. Without
        // this key the component is listed but no service leads to it.
        if (Reference<registry::XRegistryKey> xServices
            = xImplementation->openKey(u"VONA/SERVICES"))
            for (const String& rService : xServices->getKeyNames())
                aComponent.aServiceNames.push_back(basenameOf(rService));
        aComponents.push_back(std::move(aComponent));
    }
    xRegistry->close();
    return aComponents;
}

} // namespace

// Builds the index from service to component. try_emplace keeps the first entry, so if components
// 0 and 2 both offer a service, it goes to 0. The stored indexes stay right because the component
// list isn't changed afterwards.
ServiceManager::ServiceManager(std::vector<Component> aComponents)
    : m_aComponents(std::move(aComponents))
{
    for (std::size_t i = 0; i < m_aComponents.size(); ++i)
        for (const String& rService : m_aComponents[i].aServiceNames)
            m_aServices.try_emplace(rService, i);
}

Any ServiceManager::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<lang::XMultiServiceFactory*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// Returns an empty reference, not an exception, for a service that neither the built-in table nor
// the registry offers.
Reference<lang::XInterface> ServiceManager::createInstance(const String& rServiceName)
{
    Reference<lang::XSingleServiceFactory> xFactory = findFactory(rServiceName);
    return xFactory.is() ? xFactory->createInstance() : Reference<lang::XInterface>();
}

Reference<lang::XInterface> ServiceManager::createInstanceWithArguments(
    const String& rServiceName, const Sequence<Any>& rArguments)
{
    Reference<lang::XSingleServiceFactory> xFactory = findFactory(rServiceName);
    return xFactory.is() ? xFactory->createInstanceWithArguments(rArguments)
                         : Reference<lang::XInterface>();
}

Sequence<String> ServiceManager::getAvailableServiceNames()
{
    std::vector<String> aNames = getBuiltinServiceNames();
    {
        Guard aGuard(m_aMutex);
        for (const auto& [rService, nComponent] : m_aServices)
            aNames.push_back(rService);
    }
    // A name can be both built in and registered. unique drops only neighbouring duplicates, hence
    // the sort.
    std::sort(aNames.begin(), aNames.end());
    aNames.erase(std::unique(aNames.begin(), aNames.end()), aNames.end());
    return Sequence<String>(std::move(aNames));
}

// Instances are made outside the mutex; only finding and loading hold it, so
// that one library is loaded once even when threads ask at the same time.
Reference<lang::XSingleServiceFactory> ServiceManager::findFactory(const String& rServiceName)
{
    Guard aGuard(m_aMutex);
    BuiltinService aBuiltin;
    // Built-in services are tried first, so a registered component can't replace one under the
    // same service name.
    if (findBuiltinService(rServiceName, aBuiltin)) {
        // The cache goes by implementation name, so services of one implementation share a
        // factory.
        Factory& rFactory = m_aFactories[aBuiltin.aImplementationName];
        // The cached factory may come from a component, or from another function, under the same
        // implementation name. It is used only if it was made from this very function.
        if (!rFactory.xFactory.is() || rFactory.pBuiltin != aBuiltin.pCreateInstance) {
            rFactory.xFactory = createSingleFactory(handle(), aBuiltin.aImplementationName,
                aBuiltin.pCreateInstance, aBuiltin.aServiceNames);
            rFactory.pBuiltin = aBuiltin.pCreateInstance;
        }
        return rFactory.xFactory;
    }
    auto aFound = m_aServices.find(rServiceName);
    if (aFound == m_aServices.end())
        return {};
    const Component& rComponent = m_aComponents[aFound->second];
    Factory& rFactory = m_aFactories[rComponent.aImplementationName];
    // A set pBuiltin means the cached factory is a built-in one of the same name and must not
    // stand in for the component. If activation throws, the entry keeps its former content, and
    // the next request tries again.
    if (!rFactory.xFactory.is() || rFactory.pBuiltin)
        rFactory = { activateComponentFactory(rComponent.aLibrary, rComponent.aImplementationName,
                         rServiceName, handle()),
            nullptr };
    return rFactory.xFactory;
}

// Called by findFactory with the mutex held, so the handle is made once. Factories are given this
// handle and not the manager itself: the manager caches them, and a strong reference back would
// form a cycle that keeps both alive.
Reference<lang::XMultiServiceFactory> ServiceManager::handle()
{
    if (!m_xHandle.is())
        m_xHandle = new ServiceManagerHandle(Reference<lang::XMultiServiceFactory>(this));
    return m_xHandle;
}

// An empty path gives a manager with built-in services alone.
Reference<lang::XMultiServiceFactory> createServiceManager(const std::string& rRegistryPath)
{
    std::vector<ServiceManager::Component> aComponents;
    if (!rRegistryPath.empty())
        aComponents = readComponents(rRegistryPath);
    return Reference<lang::XMultiServiceFactory>(new ServiceManager(std::move(aComponents)));
}

} // namespace com::kel::vona

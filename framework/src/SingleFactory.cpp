// The single-service factory that createSingleFactory makes.
#include "SingleFactory.hpp"

#include <algorithm>

namespace com::kel::vona {

// Keeps the function pointer untested; createSingleFactory refuses a null one before it gets here.
SingleFactory::SingleFactory(const Reference<lang::XMultiServiceFactory>& xServiceManager,
    const String& rImplementationName, InstanceFunction pCreateInstance,
    const Sequence<String>& rServiceNames)
    : m_xServiceManager(xServiceManager)
    , m_aImplementationName(rImplementationName)
    , m_pCreateInstance(pCreateInstance)
    , m_aServiceNames(rServiceNames)
{
}

Any SingleFactory::queryInterface(const Type& rType)
{
    // The factory's own two interfaces are tried first, and whatever they do not answer goes to
    // WeakObject.
    Any aAnswer = queryInterfaces(rType, static_cast<lang::XSingleServiceFactory*>(this),
        static_cast<lang::XServiceInfo*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<lang::XInterface> SingleFactory::createInstance()
{
    // The function runs anew on each call with the stored service manager. Its result is passed on
    // as it is, so callers must expect an empty reference.
    return m_pCreateInstance(m_xServiceManager);
}

Reference<lang::XInterface> SingleFactory::createInstanceWithArguments(
    const Sequence<Any>& rArguments)
{
    // Creation comes first because only the finished instance can tell whether it has
    // XInitialization. An instance that has it is initialized even with an empty argument list;
    // one that lacks it is returned as it is when there are no arguments, and otherwise the call
    // throws, so arguments are not silently dropped.
    Reference<lang::XInterface> xInstance = createInstance();
    if (!xInstance.is())
        return xInstance;
    Reference<lang::XInitialization> xInit(xInstance, Query);
    if (!xInit.is() && rArguments.empty())
        return xInstance;
    if (!xInit.is())
        throw lang::IllegalArgumentException(m_aImplementationName + u" takes no arguments",
            Reference<lang::XInterface>(static_cast<lang::XSingleServiceFactory*>(this)));
    xInit->initialize(rArguments);
    return xInstance;
}

String SingleFactory::getImplementationName() { return m_aImplementationName; }

bool SingleFactory::supportsService(const String& rServiceName)
{
    return std::find(m_aServiceNames.begin(), m_aServiceNames.end(), rServiceName)
        != m_aServiceNames.end();
}

Sequence<String> SingleFactory::getSupportedServiceNames() { return m_aServiceNames; }

Reference<lang::XSingleServiceFactory> createSingleFactory(
    const Reference<lang::XMultiServiceFactory>& xServiceManager, const String& rImplementationName,
    InstanceFunction pCreateInstance, const Sequence<String>& rServiceNames)
{
    // Without a function there is nothing to create, so the caller gets an empty reference and has
    // to test for it.
    if (!pCreateInstance)
        return {};
    return Reference<lang::XSingleServiceFactory>(
        new SingleFactory(xServiceManager, rImplementationName, pCreateInstance, rServiceNames));
}

} // namespace com::kel::vona

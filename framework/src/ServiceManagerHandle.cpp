// What components and built-in instances hold of the service manager.
#include "ServiceManagerHandle.hpp"

namespace com::kel::vona {

ServiceManagerHandle::ServiceManagerHandle(const Reference<lang::XMultiServiceFactory>& xManager)
    : m_aManager(xManager)
{
}

// Answers with the handle itself, so a component that queries for the factory interface gets no
// strong reference to the manager.
Any ServiceManagerHandle::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<lang::XMultiServiceFactory*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<lang::XInterface> ServiceManagerHandle::createInstance(const String& rServiceName)
{
    // The temporary reference lasts until the call returns, so the manager can't be destroyed in
    // the middle of it.
    return manager()->createInstance(rServiceName);
}

Reference<lang::XInterface> ServiceManagerHandle::createInstanceWithArguments(
    const String& rServiceName, const Sequence<Any>& rArguments)
{
    return manager()->createInstanceWithArguments(rServiceName, rArguments);
}

Sequence<String> ServiceManagerHandle::getAvailableServiceNames()
{
    return manager()->getAvailableServiceNames();
}

// Turns the weak reference into a strong one for the length of a call, and throws once the manager
// has been destroyed.
Reference<lang::XMultiServiceFactory> ServiceManagerHandle::manager() const
{
    Reference<lang::XMultiServiceFactory> xManager = m_aManager.get();
    if (!xManager.is())
        throw lang::RuntimeException(u"the service manager is gone");
    return xManager;
}

} // namespace com::kel::vona

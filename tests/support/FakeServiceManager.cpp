// A service manager that creates only the services a test gave it.
#include "support/FakeServiceManager.hpp"

namespace com::kel::vona::test {

Any FakeServiceManager::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<lang::XMultiServiceFactory*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// A second offer under the same name replaces the first; the request count stays.
void FakeServiceManager::offer(const String& rName, const Reference<lang::XInterface>& xService)
{
    Guard aGuard(m_aMutex);
    m_aServices[rName] = xService;
}

// Looks up with find(), so asking about a name adds no entry.
int FakeServiceManager::requests(const String& rName) const
{
    Guard aGuard(m_aMutex);
    auto aFound = m_aRequests.find(rName);
    return aFound == m_aRequests.end() ? 0 : aFound->second;
}

// Counts the request even when the service is not there and the answer is empty. Every request for
// a name gets the same object, not a new one.
Reference<lang::XInterface> FakeServiceManager::createInstance(const String& rName)
{
    Guard aGuard(m_aMutex);
    ++m_aRequests[rName];
    auto aFound = m_aServices.find(rName);
    return aFound == m_aServices.end() ? Reference<lang::XInterface>() : aFound->second;
}

// The arguments are ignored. The lock and the count are left to createInstance(), so a request
// counts once.
Reference<lang::XInterface> FakeServiceManager::createInstanceWithArguments(
    const String& rName, const Sequence<Any>&)
{
    return createInstance(rName);
}

} // namespace com::kel::vona::test

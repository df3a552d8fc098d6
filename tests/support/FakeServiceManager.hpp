#pragma once

#include <com/kel/vona/lang.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <map>

namespace com::kel::vona::test {

// Creates the services it was given, by name (others are not there), and
// counts the requests for each name.
class FakeServiceManager : public WeakObject, public lang::XMultiServiceFactory {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    void offer(const String& rName, const Reference<lang::XInterface>& xService);
    int requests(const String& rName) const;

    Reference<lang::XInterface> createInstance(const String& rName) override;
    Reference<lang::XInterface> createInstanceWithArguments(
        const String& rName, const Sequence<Any>& rArguments) override;
    Sequence<String> getAvailableServiceNames() override { return {}; }

private:
    mutable Mutex m_aMutex;
    std::map<String, Reference<lang::XInterface>> m_aServices;
    std::map<String, int> m_aRequests;
};

} // namespace com::kel::vona::test

#pragma once

// Stand-ins for the outside services the provider root reaches through its
// service manager, so that a root can be made with exactly the answers a test
// needs: a scripted desktop connector, its manager, a configuration service
// and a service manager that hands them out by name.

#include "component/SuperRootContent.hpp"
#include "support/EventRecorder.hpp"
#include "support/FakeConfiguration.hpp"
#include "support/FakeServiceManager.hpp"
#include "support/TestConnector.hpp"
#include "support/TextIdentifier.hpp"

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/hierarchy.hpp>
#include <com/kel/vona/registry.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Condition.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <vector>

namespace com::kel::vona::test {

using hierarchy::DesktopEntry;
using hierarchy::SuperRootContent;
using hierarchy::UnxDesktopEnvironment;

// Hands out its connector and records every environment it was asked for.
class FakeConnectorManager : public WeakObject, public hierarchy::XUnxDesktopConnectorManager {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer
            = queryInterfaces(rType, static_cast<hierarchy::XUnxDesktopConnectorManager*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    Reference<TestConnector> m_xConnector = new TestConnector;

    std::vector<UnxDesktopEnvironment> environments() const
    {
        Guard aGuard(m_aMutex);
        return m_aEnvironments;
    }
    Reference<hierarchy::XUnxDesktopConnector> getConnector(
        const UnxDesktopEnvironment& rEnvironment) override
    {
        Guard aGuard(m_aMutex);
        m_aEnvironments.push_back(rEnvironment);
        return m_xConnector.get();
    }
    Reference<hierarchy::XSystemDesktopInfo> getDesktopInfo(const UnxDesktopEnvironment&) override
    {
        return {};
    }

private:
    mutable Mutex m_aMutex;
    std::vector<UnxDesktopEnvironment> m_aEnvironments;
};

inline constexpr char16_t aConnectorServiceName[] = u"com.kel.vona.hierarchy.UnxDesktop";

inline Reference<lang::XInterface> asInterface(lang::XInterface* pObject) { return pObject; }

// A root made directly, with a service manager that offers the connector
// manager (or nothing, for an unconnectable root).
inline Reference<SuperRootContent> makeRoot(const Reference<FakeServiceManager>& xServices)
{
    struct stat aStatOfRoot { };
    ::stat("/", &aStatOfRoot);
    return new SuperRootContent(xServices.get(), aStatOfRoot);
}

inline Reference<FakeServiceManager> servicesWith(const Reference<FakeConnectorManager>& xManager)
{
    Reference<FakeServiceManager> xServices = new FakeServiceManager;
    if (xManager.is())
        xServices->offer(aConnectorServiceName,
            asInterface(static_cast<hierarchy::XUnxDesktopConnectorManager*>(xManager.get())));
    return xServices;
}

inline UnxDesktopEnvironment environmentFor(const String& rUser, Int32 nEncoding = 12)
{
    UnxDesktopEnvironment aEnvironment;
    aEnvironment.display = u":0";
    aEnvironment.user = rUser;
    aEnvironment.lang = u"C";
    aEnvironment.encoding = nEncoding;
    return aEnvironment;
}

// Recorded events hold their sources, which hold the recorder as listener:
// forgetting the events at the end of a test lets both go.
class Recorders {
public:
    Recorders() = default;
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;
    ~Recorders()
    {
        for (const Reference<EventRecorder>& xRecorder : m_aRecorders)
            xRecorder->clear();
    }
    Reference<EventRecorder> make()
    {
        m_aRecorders.push_back(new EventRecorder);
        return m_aRecorders.back();
    }

private:
    std::vector<Reference<EventRecorder>> m_aRecorders;
};

} // namespace com::kel::vona::test

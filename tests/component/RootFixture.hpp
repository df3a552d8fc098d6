/*
 * The fakes form a chain: servicesWith offers a FakeConnectorManager in a FakeServiceManager,
 * makeRoot hands that manager to a new SuperRootContent, and a getConnector call ends at the one
 * FakeConnector whose paths the test has set. The fakes log as they answer, so a test can read
 * scans, requested environments and service requests afterwards. The connector, the two managers
 * and the recorder lock a mutex around their logs and hand out copies; FakeKey and
 * FakeConfiguration have no lock. EventRecorder listens for content events, and Recorders breaks
 * the reference cycle they cause.
 */
#pragma once

// Stand-ins for the outside services the provider root reaches through its
// service manager, so that a root can be made with exactly the answers a test
// needs: a scripted desktop connector, its manager, a configuration service
// and a service manager that hands them out by name.

#include "component/SuperRootContent.hpp"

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

// Reports the scripted desktop items; every path gets its last component as title.
class FakeConnector : public WeakObject, public hierarchy::XUnxDesktopConnector {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        // WeakObject is asked only when this Any comes back without a value. The other fakes
        // follow the same pattern, so an interface added to a class's bases has to be added to its
        // queryInterfaces call too.
        Any aAnswer = queryInterfaces(rType, static_cast<hierarchy::XUnxDesktopConnector*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    // Replaces the whole list; nothing is appended. The lock keeps a scan on another thread from
    // walking the vector while it is assigned.
    void setDesktop(const std::vector<String>& rPaths)
    {
        Guard aGuard(m_aMutex);
        m_aDesktop = rPaths;
    }
    int scans() const
    {
        Guard aGuard(m_aMutex);
        return m_nScans;
    }

    UnxDesktopEnvironment getEnvironment() override { return {}; }
    void setEnvironment(const UnxDesktopEnvironment&) override { }
    String getHomeDirectory() override { return {}; }
    // Ignores the directory asked for. The entries carry only a filename; title and mimetype are
    // filled in by getFileInfo, so a caller needs both calls.
    Sequence<DesktopEntry> scanDesktopDirectory(const String&) override
    {
        Guard aGuard(m_aMutex);
        ++m_nScans;
        Sequence<DesktopEntry> aEntries;
        for (const String& rPath : m_aDesktop) {
            DesktopEntry aEntry;
            aEntry.filename = rPath;
            aEntries.push_back(aEntry);
        }
        return aEntries;
    }
    Int32 getFileInfo(DesktopEntry& rFile, Int32) override
    {
        // For "/a/Desktop/x.txt" the last slash is at 10, so the title is substr(11), "x.txt".
        // Without a slash rfind gives npos, npos + 1 wraps to 0 and the whole name becomes the
        // title.
        rFile.title = rFile.filename.substr(rFile.filename.rfind(u'/') + 1);
        rFile.mimetype = u"application/octet-stream";
        return 0;
    }
    // Returns the same 0 as getFileInfo but stores nothing, so a later scan does not show the
    // change.
    Int32 setFileInfo(DesktopEntry&, Int32) override { return 0; }
    Reference<awt::XBitmap> getBitmap(const String&) override { return {}; }

private:
    mutable Mutex m_aMutex;
    std::vector<String> m_aDesktop;
    int m_nScans = 0;
};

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

    // Made together with the manager, so a test can script it before a root asks for it. Every
    // environment gets this same connector.
    Reference<FakeConnector> m_xConnector = new FakeConnector;

    std::vector<UnxDesktopEnvironment> environments() const
    {
        Guard aGuard(m_aMutex);
        return m_aEnvironments;
    }
    Reference<hierarchy::XUnxDesktopConnector> getConnector(
        const UnxDesktopEnvironment& rEnvironment) override
    {
        Guard aGuard(m_aMutex);
        // Repeated requests are kept as separate entries in call order, so the size of the list
        // tells how often a connector was fetched.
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

// One key of an in-memory registry tree.
class FakeKey : public WeakObject, public registry::XRegistryKey {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    explicit FakeKey(String aName = u"/")
        : m_aName(std::move(aName))
    {
    }
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<registry::XRegistryKey*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    // Called before every value read; may throw to play a failing service.
    std::function<void()> m_aBeforeRead;
    // Names passed to createKey on this key, in call order, also when the child already existed.
    // Creations further down are recorded on the child they were made on.
    std::vector<String> m_aCreated;

    String getKeyName() override { return m_aName; }
    bool isReadOnly() override { return false; }
    bool isValid() override { return true; }
    bool hasValue() override { return m_bHasValue; }
    String getStringValue() override
    {
        // The hook runs before the value check, so it can set the value just in time as well as
        // throw. An empty function is skipped, since calling it would throw bad_function_call.
        if (m_aBeforeRead)
            m_aBeforeRead();
        if (!m_bHasValue)
            throw registry::InvalidValueException();
        return m_aValue;
    }
    void setStringValue(const String& rValue) override
    {
        m_aValue = rValue;
        m_bHasValue = true;
    }
    // The name is looked up as one map key, not as a path: a child made as "a/b" is found by
    // "a/b", not by opening "a" and then "b". An unknown name gives a null Reference and creates
    // nothing.
    Reference<registry::XRegistryKey> openKey(const String& rName) override
    {
        auto aFound = m_aChildren.find(rName);
        return aFound == m_aChildren.end() ? Reference<registry::XRegistryKey>()
                                           : aFound->second.get();
    }
    Reference<registry::XRegistryKey> createKey(const String& rName) override
    {
        m_aCreated.push_back(rName);
        // operator[] inserts a null Reference for a new name, which the check below turns into a
        // key. An existing child is returned as it is, with its value and children.
        Reference<FakeKey>& rChild = m_aChildren[rName];
        if (!rChild.is())
            rChild = new FakeKey(m_aName + rName);
        return rChild.get();
    }
    // Drops only the parent's reference: a key the test still holds stays usable but can no longer
    // be opened from here. An unknown name does nothing.
    void deleteKey(const String& rName) override { m_aChildren.erase(rName); }
    void closeKey() override { }
    Sequence<Reference<registry::XRegistryKey>> openKeys() override { return {}; }
    Sequence<String> getKeyNames() override { return {}; }

private:
    String m_aName;
    String m_aValue;
    // Separate from m_aValue so that a value set to empty text still counts as a value; only a key
    // never set throws on reading.
    bool m_bHasValue = false;
    std::map<String, Reference<FakeKey>> m_aChildren;
};

// The configuration service: a registry and the variable substitution ($(tmp) only).
class FakeConfiguration : public WeakObject,
                          public registry::XSimpleRegistry,
                          public frame::XConfigManager {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<registry::XSimpleRegistry*>(this),
            static_cast<frame::XConfigManager*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    // Public so that a test can fill the tree or install m_aBeforeRead on it; getRootKey returns
    // this same key on each call.
    Reference<FakeKey> m_xRoot = new FakeKey;
    String m_aTmp;

    String getURL() override { return {}; }
    void open(const String&, bool, bool) override { }
    bool isValid() override { return true; }
    void close() override { }
    void destroy() override { }
    Reference<registry::XRegistryKey> getRootKey() override { return m_xRoot.get(); }
    bool isReadOnly() override { return false; }
    String substituteVariables(const String& rText) override
    {
        String aText = rText;
        // Each round searches from the start again: with m_aTmp "/t", "$(tmp)/a" is found at 0,
        // its 6 characters are replaced, and "/t/a" ends the loop. m_aTmp must not contain $(tmp)
        // itself, or the search would find it again without end.
        for (size_t n = aText.find(u"$(tmp)"); n != String::npos; n = aText.find(u"$(tmp)"))
            aText.replace(n, 6, m_aTmp);
        return aText;
    }
};

// Creates the services it was given, by name, and counts the requests.
class FakeServiceManager : public WeakObject, public lang::XMultiServiceFactory {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<lang::XMultiServiceFactory*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    // A second offer under the same name replaces the first; services already handed out are not
    // affected.
    void offer(const String& rName, const Reference<lang::XInterface>& xService)
    {
        Guard aGuard(m_aMutex);
        m_aServices[rName] = xService;
    }
    int requests(const String& rName) const
    {
        Guard aGuard(m_aMutex);
        auto aFound = m_aRequests.find(rName);
        return aFound == m_aRequests.end() ? 0 : aFound->second;
    }

    Reference<lang::XInterface> createInstance(const String& rName) override
    {
        Guard aGuard(m_aMutex);
        // Counted before the lookup, so requests for a service that was not offered show up in
        // requests() as well.
        ++m_aRequests[rName];
        auto aFound = m_aServices.find(rName);
        return aFound == m_aServices.end() ? Reference<lang::XInterface>() : aFound->second;
    }
    Reference<lang::XInterface> createInstanceWithArguments(
        const String& rName, const Sequence<Any>&) override
    {
        // The arguments are dropped. createInstance takes the lock and counts, so the request is
        // counted once.
        return createInstance(rName);
    }
    Sequence<String> getAvailableServiceNames() override { return {}; }

private:
    mutable Mutex m_aMutex;
    std::map<String, Reference<lang::XInterface>> m_aServices;
    std::map<String, int> m_aRequests;
};

// An identifier that gives exactly its text, whatever it looks like.
class TextIdentifier : public WeakObject, public ucb::XContentIdentifier {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    explicit TextIdentifier(String aText)
        : m_aText(std::move(aText))
    {
    }
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentIdentifier*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    String getContentIdentifier() override { return m_aText; }
    String getContentProviderScheme() override { return m_aText.substr(0, m_aText.find(u"://")); }

private:
    String m_aText;
};

// createInstance matches names exactly, so the offer in servicesWith and a requests() query for
// the connector manager both have to use this text.
inline constexpr char16_t aConnectorServiceName[] = u"com.kel.vona.hierarchy.UnxDesktop";

inline Reference<lang::XInterface> asInterface(lang::XInterface* pObject) { return pObject; }

// A root made directly, with a service manager that offers the connector
// manager (or nothing, for an unconnectable root).
inline Reference<SuperRootContent> makeRoot(const Reference<FakeServiceManager>& xServices)
{
    // The braces zero the struct, so the root gets zeros rather than stack leftovers if the stat
    // call does not fill it.
    struct stat aStatOfRoot { };
    ::stat("/", &aStatOfRoot);
    // The root is not initialized here: a test that needs an account passes an environment, such
    // as one from environmentFor, to initialize.
    return new SuperRootContent(xServices.get(), aStatOfRoot);
}

inline Reference<FakeServiceManager> servicesWith(const Reference<FakeConnectorManager>& xManager)
{
    Reference<FakeServiceManager> xServices = new FakeServiceManager;
    // With a null manager the table stays empty: createInstance then returns a null Reference,
    // while the attempt is still counted.
    if (xManager.is())
        xServices->offer(aConnectorServiceName,
            asInterface(static_cast<hierarchy::XUnxDesktopConnectorManager*>(xManager.get())));
    return xServices;
}

// Only user and encoding vary between calls; display and lang are fixed, so these two fields tell
// recorded environments apart.
inline UnxDesktopEnvironment environmentFor(const String& rUser, Int32 nEncoding = 12)
{
    UnxDesktopEnvironment aEnvironment;
    aEnvironment.display = u":0";
    aEnvironment.user = rUser;
    aEnvironment.lang = u"C";
    aEnvironment.encoding = nEncoding;
    return aEnvironment;
}

// Collects the content events it is told about.
class EventRecorder : public WeakObject, public ucb::XContentEventListener {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }

    // Runs inside every delivery, before the event is recorded.
    std::function<void(const ucb::ContentEvent&)> m_aOnEvent;

    std::vector<ucb::ContentEvent> events() const
    {
        Guard aGuard(m_aMutex);
        return m_aEvents;
    }
    void clear()
    {
        Guard aGuard(m_aMutex);
        m_aEvents.clear();
    }

    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        // Runs without the lock, so the hook may call events() or clear(). It does not see the
        // current event in events(), a clear() there does not remove it, and if the hook throws
        // the event is not recorded.
        if (m_aOnEvent)
            m_aOnEvent(rEvent);
        Guard aGuard(m_aMutex);
        m_aEvents.push_back(rEvent);
    }
    void disposing(const lang::EventObject&) override { }

private:
    mutable Mutex m_aMutex;
    std::vector<ucb::ContentEvent> m_aEvents;
};

// Recorded events hold their sources, which hold the recorder as listener:
// forgetting the events at the end of a test lets both go.
class Recorders {
public:
    Recorders() = default;
    // A copy would share the recorders, and its destructor would clear them while the original is
    // still in use.
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;
    ~Recorders()
    {
        // Clearing is needed as well as letting go of the recorder: a source still holding it as
        // listener would keep it alive, and its events would keep the source alive.
        for (const Reference<EventRecorder>& xRecorder : m_aRecorders)
            xRecorder->clear();
    }
    Reference<EventRecorder> make()
    {
        // Kept here before it is returned, so the destructor reaches the recorder even if the test
        // drops its own reference.
        m_aRecorders.push_back(new EventRecorder);
        return m_aRecorders.back();
    }

private:
    std::vector<Reference<EventRecorder>> m_aRecorders;
};

} // namespace com::kel::vona::test

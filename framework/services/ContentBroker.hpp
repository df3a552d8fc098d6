#pragma once

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::ucb {

// The content broker: routes identifiers by their scheme, "file" to the desktop provider
// (the service "com.kel.vona.hierarchy.Desktop") and "vnd.kel.tamberlink.trashcan" to the trash
// can (the service "com.kel.vona.ucb.TrashCan"); schemes compare without regard to case, as URL
// schemes do. It also makes the search criteria matchers.
class ContentBroker : public WeakObject,
                      public XContentProvider,
                      public XContentIdentifierFactory,
                      public XSearchCriteriaMatcherFactory {
public:
    explicit ContentBroker(const Reference<lang::XMultiServiceFactory>& xServiceManager);
    ~ContentBroker() override;

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // An empty identifier or one of a scheme nobody serves: IllegalIdentifierException. An empty
    // reference when the provider for the scheme is not available or has no such content.
    Reference<XContent> queryContent(const Reference<XContentIdentifier>& xIdentifier) override;
    // "file" identifiers are compared by the desktop provider, all others by their text.
    Int32 compareContentIds(const Reference<XContentIdentifier>& xFirst,
        const Reference<XContentIdentifier>& xSecond) override;
    // Empty for a text without "://".
    Reference<XContentIdentifier> createContentIdentifier(const String& rIdentifier) override;

    Reference<XSearchCriteriaMatcher> createSearchCriteriaMatcher(
        const Sequence<plixo::SearchCriterium>& rCriteria) override;

private:
    Reference<lang::XInterface> desktopProvider();

    const Reference<lang::XMultiServiceFactory> m_xServiceManager;
    Mutex m_aMutex;
    Reference<lang::XInterface> m_xDesktop;
};

} // namespace com::kel::vona::ucb

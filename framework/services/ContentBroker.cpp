// The content broker: routes identifiers by scheme to the desktop provider or the trash can.
#include "ContentBroker.hpp"

#include "ContentIdentifier.hpp"
#include "SearchCriteriaMatcher.hpp"

#include <algorithm>

namespace com::kel::vona::ucb {

namespace {

// NONE covers unknown schemes as well as identifiers without "://", whose scheme comes out empty.
enum class Route { FILE, TRASH, NONE };

// The trash can's names, which its library publishes; the framework knows nothing above it.
constexpr char16_t TRASH_SCHEME[] = u"vnd.kel.tamberlink.trashcan";
constexpr char16_t TRASH_SERVICE[] = u"com.kel.vona.ucb.TrashCan";

// Changes only A to Z, by adding 0x20 (0x46 'F' becomes 0x66 'f'), so the result does not depend
// on the locale and other characters stay as they are.
String lowerAscii(String aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(),
        [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; });
    return aText;
}

Route routeOf(const String& rScheme)
{
    String aScheme = lowerAscii(rScheme);
    if (aScheme == u"file")
        return Route::FILE;
    // The scheme is in lower case by now, so TRASH_SCHEME has to be written in lower case to
    // match.
    if (aScheme == TRASH_SCHEME)
        return Route::TRASH;
    return Route::NONE;
}

String schemeOf(const String& rIdentifier)
{
    std::size_t nSeparator = rIdentifier.find(u"://");
    return nSeparator == String::npos ? String() : rIdentifier.substr(0, nSeparator);
}

} // namespace

ContentBroker::ContentBroker(const Reference<lang::XMultiServiceFactory>& xServiceManager)
    : m_xServiceManager(xServiceManager)
{
}

ContentBroker::~ContentBroker() = default;

Any ContentBroker::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XContentProvider*>(this),
        static_cast<XContentIdentifierFactory*>(this),
        static_cast<XSearchCriteriaMatcherFactory*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<XContent> ContentBroker::queryContent(const Reference<XContentIdentifier>& xIdentifier)
{
    if (!xIdentifier.is())
        throw IllegalIdentifierException();
    switch (routeOf(schemeOf(xIdentifier->getContentIdentifier()))) {
    case Route::FILE: {
        // Query leaves xProvider empty when there is no desktop object or it lacks the interface;
        // the caller then gets an empty reference, not an exception.
        Reference<XContentProvider> xProvider(desktopProvider(), Query);
        return xProvider.is() ? xProvider->queryContent(xIdentifier) : Reference<XContent>();
    }
    case Route::TRASH:
        // A trash can of its own for every query: it reads the settings as they are now.
        return m_xServiceManager.is()
            ? Reference<XContent>(m_xServiceManager->createInstance(TRASH_SERVICE), Query)
            : Reference<XContent>();
    case Route::NONE:
        break;
    }
    throw IllegalIdentifierException();
}

Int32 ContentBroker::compareContentIds(
    const Reference<XContentIdentifier>& xFirst, const Reference<XContentIdentifier>& xSecond)
{
    // Gives missing identifiers a place in the order: before any present one, and equal to each
    // other.
    if (!xFirst.is() || !xSecond.is())
        return xFirst.is() ? 1 : xSecond.is() ? -1 : 0;
    String aFirst = xFirst->getContentIdentifier();
    String aSecond = xSecond->getContentIdentifier();
    if (routeOf(schemeOf(aFirst)) == Route::FILE && routeOf(schemeOf(aSecond)) == Route::FILE) {
        Reference<XContentProvider> xProvider(desktopProvider(), Query);
        if (xProvider.is())
            return xProvider->compareContentIds(xFirst, xSecond);
    }
    // Also reached by two "file" identifiers when there is no desktop provider. The text
    // comparison heeds case, even in the scheme, unlike the routing.
    return aFirst.compare(aSecond);
}

// Does not refuse unknown schemes; queryContent does that later.
Reference<XContentIdentifier> ContentBroker::createContentIdentifier(const String& rIdentifier)
{
    std::size_t nSeparator = rIdentifier.find(u"://");
    if (nSeparator == String::npos)
        return {};
    if (routeOf(rIdentifier.substr(0, nSeparator)) == Route::FILE) {
        Reference<XContentIdentifierFactory> xFactory(desktopProvider(), Query);
        if (xFactory.is())
            return xFactory->createContentIdentifier(rIdentifier);
    }
    return Reference<XContentIdentifier>(new ContentIdentifier(
        rIdentifier.substr(0, nSeparator), rIdentifier.substr(nSeparator + 3)));
}

Reference<XSearchCriteriaMatcher> ContentBroker::createSearchCriteriaMatcher(
    const Sequence<plixo::SearchCriterium>& rCriteria)
{
    return Reference<XSearchCriteriaMatcher>(new SearchCriteriaMatcher(rCriteria));
}

Reference<lang::XInterface> ContentBroker::desktopProvider()
{
    // The lock spans both the test and the creation, so that two threads cannot each make a
    // provider. One that was made is kept for later calls; while none could be had, m_xDesktop
    // stays empty and the next call tries again.
    Guard aGuard(m_aMutex);
    if (!m_xDesktop.is() && m_xServiceManager.is())
        m_xDesktop = m_xServiceManager->createInstance(u"com.kel.vona.hierarchy.Desktop");
    return m_xDesktop;
}

} // namespace com::kel::vona::ucb

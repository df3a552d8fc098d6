// DesktopIdentifier: an immutable content identifier of a scheme and a path.
#include "content/DesktopIdentifier.hpp"

namespace com::kel::vona::hierarchy {

namespace {

// Nearly every identifier names the same scheme: they share one text of it.
SharedPath schemeText(const String& rScheme)
{
    static const SharedPath aFile(u"file");
    return rScheme == aFile.view() ? aFile : SharedPath(rScheme);
}

} // namespace

DesktopIdentifier::DesktopIdentifier(const String& rLocation, const String& rScheme)
    : m_aLocation(rLocation)
    , m_aScheme(schemeText(rScheme))
{
}

DesktopIdentifier::DesktopIdentifier(const SharedPath& rLocation, const String& rScheme)
    : m_aLocation(rLocation)
    , m_aScheme(schemeText(rScheme))
{
}

DesktopIdentifier::~DesktopIdentifier() = default;

Any DesktopIdentifier::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentIdentifier*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DesktopIdentifier::acquire() noexcept { WeakObject::acquire(); }

void DesktopIdentifier::release() noexcept { WeakObject::release(); }

String DesktopIdentifier::getContentIdentifier()
{
    const std::u16string_view aLocation = m_aLocation.view();
    const std::u16string_view aScheme = m_aScheme.view();
    String aIdentifier;
    aIdentifier.reserve(aScheme.size() + 3 + aLocation.size());
    aIdentifier += aScheme;
    aIdentifier += u"://";
    aIdentifier += aLocation;
    return aIdentifier;
}

String DesktopIdentifier::getContentProviderScheme() { return m_aScheme.str(); }

} // namespace com::kel::vona::hierarchy

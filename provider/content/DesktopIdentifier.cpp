// DesktopIdentifier: an immutable content identifier of a scheme and a path.
#include "content/DesktopIdentifier.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace com::kel::vona::hierarchy {

namespace {

// Nearly every identifier names the same scheme: they share one text of it.
// Never destroyed: threads of the provider may still make identifiers while
// the library's static destructors run.
const SharedPath& fileScheme()
{
    static const SharedPath& rFile = *new SharedPath(u"file");
    return rFile;
}

SharedPath schemeText(const String& rScheme)
{
    return rScheme == fileScheme().view() ? fileScheme() : SharedPath(rScheme);
}

// The locks of the links between contents and their identifiers, chosen by
// the link's address: neither side outlives the other for sure, so the lock
// is neither's. Made once and never destroyed: contents and identifiers held
// at exit outlive the library's static destructors.
std::mutex& lockOf(DesktopIdentifier* const* ppLink)
{
    constexpr std::size_t nStripes = 64;
    static std::mutex* const pLocks = new std::mutex[nStripes];
    return pLocks[(reinterpret_cast<std::uintptr_t>(ppLink) / alignof(void*)) % nStripes];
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

DesktopIdentifier::DesktopIdentifier(const SharedPath& rLocation, const SharedPath& rScheme)
    : m_aLocation(rLocation)
    , m_aScheme(rScheme)
{
}

DesktopIdentifier::~DesktopIdentifier()
{
    DesktopIdentifier** ppLink = m_ppLink.load(std::memory_order_acquire);
    if (!ppLink)
        return;
    std::lock_guard aGuard(lockOf(ppLink));
    // Its content may have unlinked it meanwhile (and may be gone).
    if (m_ppLink.load(std::memory_order_relaxed) == ppLink)
        *ppLink = nullptr;
}

Reference<ucb::XContentIdentifier> DesktopIdentifier::linked(
    DesktopIdentifier*& rLink, const SharedPath& rLocation)
{
    std::lock_guard aGuard(lockOf(&rLink));
    // One whose count has reached zero is going: it is not handed out again.
    if (rLink && rLink->tryAcquire())
        return Reference<ucb::XContentIdentifier>(rLink, NoAcquire);
    if (rLink)
        rLink->m_ppLink.store(nullptr, std::memory_order_release);
    rLink = new DesktopIdentifier(rLocation, fileScheme());
    rLink->m_ppLink.store(&rLink, std::memory_order_release);
    return Reference<ucb::XContentIdentifier>(rLink);
}

void DesktopIdentifier::unlink(DesktopIdentifier*& rLink)
{
    std::lock_guard aGuard(lockOf(&rLink));
    if (rLink)
        rLink->m_ppLink.store(nullptr, std::memory_order_release);
    rLink = nullptr;
}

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
    // Made at its length and filled in place: one of these is asked for every listed child.
    constexpr std::u16string_view aSeparator = u"://";
    String aIdentifier(aScheme.size() + aSeparator.size() + aLocation.size(), u'\0');
    char16_t* pOut = aIdentifier.data();
    for (const std::u16string_view aPart : { aScheme, aSeparator, aLocation })
        pOut = std::copy(aPart.begin(), aPart.end(), pOut);
    return aIdentifier;
}

String DesktopIdentifier::getContentProviderScheme() { return m_aScheme.str(); }

} // namespace com::kel::vona::hierarchy

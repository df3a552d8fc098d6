#include "content/ContentRegistry.hpp"

#include "content/ContentTable.hpp"
#include "content/DesktopContent.hpp"

#include <vona/Mutex.hpp>

#include <cmath>

namespace com::kel::vona::hierarchy {

namespace {

// Each path belongs to one stripe, chosen by the top bits of its hash (the
// tables place entries by the low bits), so that threads making the children
// of listings at once seldom wait for one another. A stripe fills a cache
// line of its own: neighbouring stripes' locks do not share one.
struct alignas(64) Stripe {
    Mutex aMutex;
    ContentTable aTable;
};

constexpr unsigned s_nStripeBits = 6;
constexpr std::size_t s_nStripes = std::size_t(1) << s_nStripeBits;

Stripe* const s_pStripes = new Stripe[s_nStripes];

Stripe& stripeOf(std::size_t nHash)
{
    return s_pStripes[nHash >> (8 * sizeof(std::size_t) - s_nStripeBits)];
}

ContentEntry referenceTo(DesktopContent* pContent)
{
    return { pContent, Reference<ucb::XContent>(static_cast<ucb::XContent*>(pContent), NoAcquire) };
}

} // namespace

ContentRegistry::Lock::Lock()
{
    for (std::size_t i = 0; i < s_nStripes; ++i)
        s_pStripes[i].aMutex.acquire();
}

ContentRegistry::Lock::~Lock()
{
    for (std::size_t i = s_nStripes; i-- > 0;)
        s_pStripes[i].aMutex.release();
}

ContentEntry ContentRegistry::find(std::u16string_view aPath)
{
    const std::size_t nHash = SharedPath::Hash()(aPath);
    Stripe& rStripe = stripeOf(nHash);
    Guard aGuard(rStripe.aMutex);
    DesktopContent* pFound = rStripe.aTable.find(aPath, nHash);
    if (!pFound || !pFound->tryAcquire())
        return {};
    return referenceTo(pFound);
}

ContentEntry ContentRegistry::enterUnlessLive(
    const SharedPath& rPath, DesktopContent* pMade, Reference<ucb::XContent> xMade)
{
    // The one made in vain goes only after the lock: xMade, a parameter,
    // outlives aGuard.
    const std::size_t nHash = rPath.hash();
    Stripe& rStripe = stripeOf(nHash);
    Guard aGuard(rStripe.aMutex);
    ContentTable::Entry& rEntry = rStripe.aTable.entryFor(rPath, nHash);
    if (rEntry.pContent && rEntry.pContent->tryAcquire())
        return referenceTo(rEntry.pContent);
    // A content whose count reached zero gives its entry up to this one.
    rEntry = { rPath, pMade };
    return { pMade, std::move(xMade) };
}

void ContentRegistry::enter(const SharedPath& rPath, DesktopContent* pContent)
{
    const std::size_t nHash = rPath.hash();
    Stripe& rStripe = stripeOf(nHash);
    Guard aGuard(rStripe.aMutex);
    rStripe.aTable.entryFor(rPath, nHash) = { rPath, pContent };
}

void ContentRegistry::remove(const SharedPath& rPath, const DesktopContent* pContent)
{
    const std::size_t nHash = rPath.hash();
    Stripe& rStripe = stripeOf(nHash);
    Guard aGuard(rStripe.aMutex);
    rStripe.aTable.erase(rPath.view(), nHash, pContent);
}

std::vector<ContentEntry> ContentRegistry::below(std::u16string_view aFolderPath)
{
    // "/" ends in its separator; every other folder path is followed by one.
    const std::size_t nPrefix
        = aFolderPath.ends_with(u'/') ? aFolderPath.size() : aFolderPath.size() + 1;
    std::vector<ContentEntry> aBelow;
    Lock aLock;
    for (std::size_t i = 0; i < s_nStripes; ++i)
        s_pStripes[i].aTable.forEach([&](const ContentTable::Entry& rEntry) {
            const std::u16string_view aView = rEntry.aPath.view();
            if (aView.size() > nPrefix && aView.starts_with(aFolderPath)
                && aView[nPrefix - 1] == u'/' && rEntry.pContent->tryAcquire())
                aBelow.push_back(referenceTo(rEntry.pContent));
        });
    return aBelow;
}

void ContentRegistry::reserve(std::size_t nMore)
{
    // The paths spread over the stripes by their hashes: each is given its
    // share and a margin of two standard deviations, so that nearly none
    // grows while the many paths enter. A few paths are left to growth: a
    // stripe's first room is that of a few entries anyway.
    if (nMore < 8 * s_nStripes)
        return;
    const double fShare = double(nMore) / s_nStripes;
    const auto nRoom = static_cast<std::size_t>(fShare + 2 * std::sqrt(fShare)) + 1;
    for (std::size_t i = 0; i < s_nStripes; ++i) {
        Guard aGuard(s_pStripes[i].aMutex);
        s_pStripes[i].aTable.reserve(s_pStripes[i].aTable.size() + nRoom);
    }
}

std::size_t ContentRegistry::size()
{
    Lock aLock;
    std::size_t nSize = 0;
    for (std::size_t i = 0; i < s_nStripes; ++i)
        nSize += s_pStripes[i].aTable.size();
    return nSize;
}

std::vector<SharedPath> ContentRegistry::somePaths(std::size_t nCount)
{
    Lock aLock;
    std::vector<SharedPath> aPaths;
    for (std::size_t i = 0; i < s_nStripes && aPaths.size() < nCount; ++i)
        s_pStripes[i].aTable.forEach([&](const ContentTable::Entry& rEntry) {
            if (aPaths.size() < nCount)
                aPaths.push_back(rEntry.aPath);
        });
    return aPaths;
}

} // namespace com::kel::vona::hierarchy

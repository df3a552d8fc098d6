#include "content/ContentRegistry.hpp"

#include "content/DesktopContent.hpp"

#include <vona/Mutex.hpp>

#include <unordered_map>

namespace com::kel::vona::hierarchy {

namespace {

// Keyed by the content's own shared path: no second copy of the text.
using Registry
    = std::unordered_map<SharedPath, DesktopContent*, SharedPath::Hash, SharedPath::Equal>;

Registry& s_aAllDesktopContents = *new Registry(100);
Mutex& s_aAllDesktopContentsMutex = *new Mutex;

ContentEntry referenceTo(DesktopContent* pContent)
{
    return { pContent, Reference<ucb::XContent>(static_cast<ucb::XContent*>(pContent), NoAcquire) };
}

} // namespace

ContentRegistry::Lock::Lock() { s_aAllDesktopContentsMutex.acquire(); }

ContentRegistry::Lock::~Lock() { s_aAllDesktopContentsMutex.release(); }

ContentEntry ContentRegistry::find(std::u16string_view aPath)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    auto aFound = s_aAllDesktopContents.find(aPath);
    if (aFound == s_aAllDesktopContents.end() || !aFound->second->tryAcquire())
        return {};
    return referenceTo(aFound->second);
}

ContentEntry ContentRegistry::enterUnlessLive(
    const SharedPath& rPath, DesktopContent* pMade, Reference<ucb::XContent> xMade)
{
    // The one made in vain goes only after the lock: xMade, a parameter,
    // outlives aGuard.
    Guard aGuard(s_aAllDesktopContentsMutex);
    auto [aFound, bEntered] = s_aAllDesktopContents.try_emplace(rPath, pMade);
    if (!bEntered && aFound->second->tryAcquire())
        return referenceTo(aFound->second);
    // A content whose count reached zero gives its entry up to this one.
    aFound->second = pMade;
    return { pMade, std::move(xMade) };
}

void ContentRegistry::enter(const SharedPath& rPath, DesktopContent* pContent)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    s_aAllDesktopContents.insert_or_assign(rPath, pContent);
}

void ContentRegistry::remove(const SharedPath& rPath, const DesktopContent* pContent)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    auto aFound = s_aAllDesktopContents.find(rPath);
    if (aFound != s_aAllDesktopContents.end() && aFound->second == pContent)
        s_aAllDesktopContents.erase(aFound);
}

std::vector<ContentEntry> ContentRegistry::below(std::u16string_view aFolderPath)
{
    // "/" ends in its separator; every other folder path is followed by one.
    const std::size_t nPrefix
        = aFolderPath.ends_with(u'/') ? aFolderPath.size() : aFolderPath.size() + 1;
    std::vector<ContentEntry> aBelow;
    Guard aGuard(s_aAllDesktopContentsMutex);
    for (const auto& [aPath, pContent] : s_aAllDesktopContents) {
        const std::u16string_view aView = aPath.view();
        if (aView.size() > nPrefix && aView.starts_with(aFolderPath) && aView[nPrefix - 1] == u'/'
            && pContent->tryAcquire())
            aBelow.push_back(referenceTo(pContent));
    }
    return aBelow;
}

void ContentRegistry::reserve(std::size_t nMore)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    DesktopContent::reserveFor(s_aAllDesktopContents, s_aAllDesktopContents.size() + nMore);
}

std::size_t ContentRegistry::size()
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    return s_aAllDesktopContents.size();
}

std::vector<SharedPath> ContentRegistry::somePaths(std::size_t nCount)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    std::vector<SharedPath> aPaths;
    for (const auto& rEntry : s_aAllDesktopContents) {
        if (aPaths.size() == nCount)
            break;
        aPaths.push_back(rEntry.first);
    }
    return aPaths;
}

} // namespace com::kel::vona::hierarchy

// Hierarchy identifiers: contents below a folder named by the path
// components that lead to them.
#include "content/DesktopContent.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>

namespace com::kel::vona::hierarchy {

// Returns the part of rPath below this content, without a leading slash, or an empty string when
// it is the content's own path or lies elsewhere. Only rPath is normalized; the own path is
// compared as stored.
String DesktopContent::getSubPath(const String& rPath)
{
    String aOwn = getPath();
    String aNormalized = file_helper::normalizeFileName(rPath);
    if (aOwn.empty() || aNormalized.size() <= aOwn.size()
        || aNormalized.compare(0, aOwn.size(), aOwn) != 0)
        return {};
    // Below "/" the rest starts right after the folder's own path.
    if (aOwn.back() == u'/')
        return aNormalized.substr(aOwn.size());
    // The matching prefix must end at a component: for the own path /a/b, /a/bc is refused here,
    // while /a/b/c/d gives c/d.
    if (aNormalized[aOwn.size()] != u'/')
        return {};
    return aNormalized.substr(aOwn.size() + 1);
}

// Joins the components onto the own path one by one. An empty sequence gives the own path itself;
// a single component that is not a string empties the whole result, which
// getContentFromHierarchyIdentifier takes as a failure.
String DesktopContent::getFullPath(const Sequence<Any>& rComponents)
{
    String aPath = getPath();
    for (const Any& rComponent : rComponents) {
        String aName;
        if (!rComponent.get(aName))
            return {};
        aPath = joinPath(aPath, aName);
    }
    return aPath;
}

Sequence<Any> DesktopContent::getHierarchyIdentifierFromContent(
    const Reference<ucb::XContent>& xContent)
{
    if (!isFolder() || !xContent.is())
        return {};
    Reference<ucb::XContentIdentifier> xIdentifier = xContent->getIdentifier();
    if (!xIdentifier.is())
        return {};
    const std::optional<String> aPath = identifierPath(xIdentifier->getContentIdentifier());
    if (!aPath)
        return {};
    const String aSubPath = getSubPath(*aPath);
    Sequence<Any> aComponents;
    // Only the top node answers with an absolute path: an empty first
    // component says so, and its getFullPath reads it back as "/".
    if (aSubPath.starts_with(u'/'))
        aComponents.push_back(Any(String()));
    for (String& rName : splitPath(aSubPath))
        aComponents.push_back(Any(std::move(rName)));
    return aComponents;
}

Reference<ucb::XContent> DesktopContent::getContentFromHierarchyIdentifier(
    const Sequence<Any>& aRelativeIdentifier)
{
    if (!isFolder())
        return {};
    String aPath = getFullPath(aRelativeIdentifier);
    if (aPath.empty())
        return {};
    return createDesktopContent(aPath, getConnector()).xContent;
}

bool DesktopContent::compareHierarchyIdentifiers(
    const Sequence<Any>& rFirst, const Sequence<Any>& rSecond)
{
    // A content that is no folder throws here, where the two lookups above return an empty result.
    if (!isFolder())
        throw lang::IllegalArgumentException();
    return getFullPath(rFirst) == getFullPath(rSecond);
}

} // namespace com::kel::vona::hierarchy

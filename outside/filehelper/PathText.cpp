/*
 * Works on paths purely as text, without asking the file system, so a ".." is resolved against the
 * component before it even where that is a link. Normalizing first scans the name and returns it
 * unchanged if nothing needs doing; otherwise it splits the name, drops or cancels components and
 * joins the rest. The functions that take a path apart ignore trailing slashes and accept names
 * that were not normalized.
 */
#include "PathText.hpp"

#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

template <class S> bool isDot(const S& rPart) { return rPart.size() == 1 && rPart[0] == '.'; }

template <class S> bool isDotDot(const S& rPart)
{
    return rPart.size() == 2 && rPart[0] == '.' && rPart[1] == '.';
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b"; whether the name began with a slash is
// lost here and the caller must remember it.
template <class S> std::vector<S> splitComponents(const S& rName)
{
    std::vector<S> aParts;
    typename S::size_type nStart = 0;
    while (nStart <= rName.size()) {
        typename S::size_type nEnd = rName.find('/', nStart);
        if (nEnd == S::npos)
            nEnd = rName.size();
        if (nEnd > nStart)
            aParts.push_back(rName.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return aParts;
}

// Most names handed in are normal already (registry keys, paths from a
// directory listing): one scan tells, and spares splitting and joining.
template <class S> bool isNormal(const S& rName)
{
    typename S::size_type nStart = rName[0] == '/' ? 1 : 0;
    if (nStart == rName.size())
        return true;
    for (;;) {
        typename S::size_type nEnd = rName.find('/', nStart);
        if (nEnd == S::npos)
            nEnd = rName.size();
        const typename S::size_type nLength = nEnd - nStart;
        // A trailing slash shows up as a last component of length 0; that test comes first, so
        // rName[nStart] is read only inside a component. A leading ".." also counts as not normal,
        // though rebuilding "../a" yields the same text.
        if (nLength == 0
            || (rName[nStart] == '.'
                && (nLength == 1 || (nLength == 2 && rName[nStart + 1] == '.'))))
            return false;
        if (nEnd == rName.size())
            return true;
        nStart = nEnd + 1;
    }
}

} // namespace

template <class S> S normalizePath(const S& rName)
{
    if (rName.empty() || isNormal(rName))
        return rName;
    const bool bAbsolute = rName[0] == '/';
    std::vector<S> aKept;
    for (S& rPart : splitComponents(rName)) {
        if (isDot(rPart))
            continue;
        if (isDotDot(rPart)) {
            // A ".." cancels the kept name before it, but not another "..": "a/../../b" becomes
            // "../b". In an absolute path a surplus one is dropped, as the root has no parent:
            // "/../b" becomes "/b".
            if (!aKept.empty() && !isDotDot(aKept.back()))
                aKept.pop_back();
            else if (!bAbsolute)
                aKept.push_back(std::move(rPart)); // nothing lexical left to remove
            continue;
        }
        aKept.push_back(std::move(rPart));
    }
    S aResult;
    for (const S& rPart : aKept) {
        if (bAbsolute || !aResult.empty())
            aResult.push_back('/');
        aResult += rPart;
    }
    // Everything cancelled out: "a/.." becomes "." and "/.." becomes "/". An empty input never
    // gets here and stays empty.
    if (aResult.empty())
        aResult.push_back(bAbsolute ? '/' : '.');
    return aResult;
}

// For "/a/b//" nEnd is 3 and nSlash 2, which gives "b". A path that is empty or all slashes has no
// last component and gives an empty string.
template <class S> S lastComponent(const S& rPath)
{
    const typename S::size_type nEnd = rPath.find_last_not_of('/');
    if (nEnd == S::npos)
        return S();
    const typename S::size_type nSlash = rPath.rfind('/', nEnd);
    const typename S::size_type nStart = nSlash == S::npos ? 0 : nSlash + 1;
    return rPath.substr(nStart, nEnd + 1 - nStart);
}

// "a//b/" gives "a", since the whole run of slashes before the last component goes too. "/a" gives
// "/", a bare "a" gives ".", and "/" is its own parent, so code climbing upwards must stop there.
template <class S> S parentPath(const S& rPath)
{
    const typename S::size_type nEnd = rPath.find_last_not_of('/');
    if (nEnd == S::npos)
        return S(1, rPath.empty() ? '.' : '/');
    const typename S::size_type nSlash = rPath.rfind('/', nEnd);
    if (nSlash == S::npos)
        return S(1, '.');
    const typename S::size_type nKeep = rPath.find_last_not_of('/', nSlash);
    if (nKeep == S::npos)
        return S(1, '/');
    return rPath.substr(0, nKeep + 1);
}

// Only the last component is searched, so "x.d/file" has no extension. "a.tar.gz" gives "gz",
// ".rc" gives "rc", and "a." gives an empty string just like a name without a dot.
template <class S> S extensionOf(const S& rPath)
{
    const S aBase = lastComponent(rPath);
    const typename S::size_type nDot = aBase.rfind('.');
    return nDot == S::npos ? S() : aBase.substr(nDot + 1);
}

// The template bodies are visible only here, so other string types need their own lines or callers
// fail to link.
template std::string normalizePath(const std::string&);
template std::u16string normalizePath(const std::u16string&);
template std::string lastComponent(const std::string&);
template std::u16string lastComponent(const std::u16string&);
template std::string parentPath(const std::string&);
template std::u16string parentPath(const std::u16string&);
template std::string extensionOf(const std::string&);
template std::u16string extensionOf(const std::u16string&);

} // namespace com::kel::vona::hierarchy::filehelper

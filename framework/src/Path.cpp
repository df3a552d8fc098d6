// Lexical paths, name conversion and the two forms of file URL.
#include <vona/Path.hpp>

#include <algorithm>
#include <array>

namespace com::kel::vona {

namespace {

// Takes paths apart and puts them together as text alone, without asking the file system, and
// turns them into file URIs or identifiers and back. The templates do the work for byte strings,
// UTF-16 strings and views alike, and the public functions pick the type. Normalizing scans first,
// and splits and joins only when the scan finds something to change. URIs are handled as bytes, so
// a UTF-16 URI becomes UTF-8 before it is decoded.
template <class S> bool isDot(const S& rPart) { return rPart.size() == 1 && rPart[0] == '.'; }

template <class S> bool isDotDot(const S& rPart)
{
    return rPart.size() == 2 && rPart[0] == '.' && rPart[1] == '.';
}

// Empty components are dropped, so "/a//b/" gives "a" and "b", and "" or "/" gives nothing;
// whether the path was absolute is lost and the caller has to remember it.
template <class S> std::vector<S> splitComponents(const S& rPath)
{
    std::vector<S> aParts;
    typename S::size_type nStart = 0;
    while (nStart <= rPath.size()) {
        typename S::size_type nEnd = std::min(rPath.find('/', nStart), rPath.size());
        if (nEnd > nStart)
            aParts.push_back(rPath.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return aParts;
}

// Most paths handed in are normal already (registry keys, paths from a directory listing): one
// scan tells, and spares splitting and joining.
template <class S> bool isNormal(const S& rPath)
{
    // Needs a non-empty path, which normalized checks first.
    typename S::size_type nStart = rPath[0] == '/' ? 1 : 0;
    if (nStart == rPath.size())
        return true;
    for (;;) {
        typename S::size_type nEnd = std::min(rPath.find('/', nStart), rPath.size());
        const typename S::size_type nLength = nEnd - nStart;
        // The length is tested first, as a path ending in "/" leaves nStart at its end. An empty
        // component, and so a trailing "/", makes the path not normal.
        if (nLength == 0
            || (rPath[nStart] == '.'
                && (nLength == 1 || (nLength == 2 && rPath[nStart + 1] == '.'))))
            return false;
        if (nEnd == rPath.size())
            return true;
        nStart = nEnd + 1;
    }
}

// "a/../../b/./c" becomes "../b/c": the first ".." removes "a", the second has nothing to remove
// and stays. In an absolute path it is dropped instead, so "/../b" becomes "/b". Symbolic links
// are not looked at, so the result may name another file than the kernel would find.
template <class S> S normalized(const S& rPath)
{
    if (rPath.empty() || isNormal(rPath))
        return rPath;
    const bool bAbsolute = rPath[0] == '/';
    std::vector<S> aKept;
    for (S& rPart : splitComponents(rPath)) {
        if (isDot(rPart))
            continue;
        if (isDotDot(rPart)) {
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
    // Everything cancelled out, as in "a/.." or "/..": an empty result would name no folder.
    if (aResult.empty())
        aResult.push_back(bAbsolute ? '/' : '.');
    return aResult;
}

template <class S> S joined(const S& rFolder, const S& rName)
{
    if (rFolder.empty())
        return rName;
    // In one block: a folder's listing joins a path for every child.
    S aPath;
    aPath.reserve(rFolder.size() + 1 + rName.size());
    aPath += rFolder;
    if (aPath.back() != '/')
        aPath.push_back('/');
    aPath += rName;
    return aPath;
}

// Where the last component lies, trailing "/" ignored: [rStart, rEnd); false when there is none.
template <class S>
bool lastComponentBounds(const S& rPath, typename S::size_type& rStart, typename S::size_type& rEnd)
{
    // For "/usr/lib//" nLast is 7 and nSlash 4, which gives [5, 8), "lib".
    const typename S::size_type nLast = rPath.find_last_not_of('/');
    if (nLast == S::npos)
        return false;
    const typename S::size_type nSlash = rPath.rfind('/', nLast);
    rStart = nSlash == S::npos ? 0 : nSlash + 1;
    rEnd = nLast + 1;
    return true;
}

template <class S> S lastComponent(const S& rPath)
{
    typename S::size_type nStart = 0, nEnd = 0;
    return lastComponentBounds(rPath, nStart, nEnd) ? rPath.substr(nStart, nEnd - nStart) : S();
}

// "/usr/lib/" gives "/usr", "/usr" gives "/", and both "usr" and "" give ".".
template <class S> S parentPath(const S& rPath)
{
    const typename S::size_type nEnd = rPath.find_last_not_of('/');
    if (nEnd == S::npos)
        return S(1, rPath.empty() ? '.' : '/');
    const typename S::size_type nSlash = rPath.rfind('/', nEnd);
    if (nSlash == S::npos)
        return S(1, '.');
    // Skips a run of slashes before the last component, so "a//b" gives "a" and not "a/".
    const typename S::size_type nKeep = rPath.find_last_not_of('/', nSlash);
    if (nKeep == S::npos)
        return S(1, '/');
    return rPath.substr(0, nKeep + 1);
}

template <class S> S extension(const S& rPath)
{
    typename S::size_type nStart = 0, nEnd = 0;
    if (!lastComponentBounds(rPath, nStart, nEnd))
        return S();
    // A dot before nStart belongs to a folder: "a.d/b" has no extension. A leading dot does count,
    // so ".profile" gives "profile", and "a." gives an empty one.
    const typename S::size_type nDot = rPath.rfind('.', nEnd - 1);
    return nDot == S::npos || nDot < nStart ? S() : rPath.substr(nDot + 1, nEnd - nDot - 1);
}

// The bytes a URI path keeps as they are; the others are percent-encoded.
constexpr std::array<bool, 256> g_aKeptInUri = [] {
    std::array<bool, 256> aKept {};
    for (int c = 0; c < 26; ++c)
        aKept['A' + c] = aKept['a' + c] = true;
    for (int c = '0'; c <= '9'; ++c)
        aKept[c] = true;
    // A string_view leaves out the literal's closing zero, so the zero byte stays among the
    // encoded ones.
    for (const char c : std::string_view("-._~/!$&'()*+,=:@"))
        aKept[static_cast<unsigned char>(c)] = true;
    return aKept;
}();

} // namespace

// Counts first, so that rOut grows once and to its exact size.
void appendPercentEncodedPath(std::string& rOut, std::string_view aPath)
{
    std::size_t nEscaped = 0;
    for (const char c : aPath)
        nEscaped += !g_aKeptInUri[static_cast<unsigned char>(c)];
    if (nEscaped == 0) {
        rOut += aPath;
        return;
    }
    static constexpr char aHex[] = "0123456789ABCDEF";
    const std::size_t nStart = rOut.size();
    // An escaped byte takes three characters instead of one: "a b" needs 3 + 2 * 1 = 5 for
    // "a%20b". The loop below writes through a bare pointer and relies on this count, so both must
    // ask the same table.
    rOut.resize(nStart + aPath.size() + 2 * nEscaped);
    char* pOut = rOut.data() + nStart;
    for (const char c : aPath) {
        const auto nByte = static_cast<unsigned char>(c);
        if (g_aKeptInUri[nByte]) {
            *pOut++ = c;
        } else {
            *pOut++ = '%';
            *pOut++ = aHex[nByte >> 4];
            *pOut++ = aHex[nByte & 15];
        }
    }
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only rText is folded, and only its ASCII letters, so rPrefix must be given in lower case.
bool startsWithNoCase(std::string_view rText, std::string_view rPrefix)
{
    return rText.size() >= rPrefix.size()
        && std::equal(rPrefix.begin(), rPrefix.end(), rText.begin(),
            [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

// The path part of a local file URI: what follows "file://" or "file://localhost".
std::optional<std::string_view> localUriPath(std::string_view rUri)
{
    if (!startsWithNoCase(rUri, "file://"))
        return std::nullopt;
    std::string_view aRest = rUri.substr(7);
    if (startsWithNoCase(aRest, "localhost"))
        aRest.remove_prefix(9);
    if (aRest.empty() || aRest.front() != '/')
        return std::nullopt;
    return aRest;
}

} // namespace

std::string normalizePath(const std::string& rPath) { return normalized(rPath); }
String normalizePath(const String& rPath) { return normalized(rPath); }
std::vector<std::string> splitPath(const std::string& rPath) { return splitComponents(rPath); }
std::vector<String> splitPath(const String& rPath) { return splitComponents(rPath); }

std::string joinPath(const std::string& rFolder, const std::string& rName)
{
    return joined(rFolder, rName);
}

String joinPath(const String& rFolder, const String& rName) { return joined(rFolder, rName); }
std::string basenameOf(const std::string& rPath) { return lastComponent(rPath); }
String basenameOf(const String& rPath) { return lastComponent(rPath); }
// The result points into the caller's characters and is valid only as long as they are.
std::u16string_view basenameView(std::u16string_view aPath) { return lastComponent(aPath); }
std::string dirnameOf(const std::string& rPath) { return parentPath(rPath); }
String dirnameOf(const String& rPath) { return parentPath(rPath); }
std::string extensionOf(const std::string& rPath) { return extension(rPath); }
String extensionOf(const String& rPath) { return extension(rPath); }

String pathToString(const std::string& rPath, Int32 nEncoding)
{
    return convertTextToUnicode(rPath, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
}

std::string stringToPath(const String& rPath, Int32 nEncoding)
{
    return convertUnicodeToText(rPath, nEncoding, VONA_UNICODETOTEXT_FLAGS);
}

String fileIdentifier(const String& rPath) { return String(FILE_SCHEME) + rPath; }

// The inverse of fileIdentifier, and as plain: nothing is percent-decoded, and the scheme must
// match in case too.
std::optional<String> identifierPath(const String& rIdentifier)
{
    if (!rIdentifier.starts_with(FILE_SCHEME))
        return std::nullopt;
    return rIdentifier.substr(FILE_SCHEME.size());
}

std::string percentEncodePath(const std::string& rPath)
{
    std::string aEncoded;
    appendPercentEncodedPath(aEncoded, rPath);
    return aEncoded;
}

// "+" stays as it is; only "%" and two hex digits of either case are decoded.
std::optional<std::string> percentDecodePath(std::string_view rEncoded)
{
    std::string aPath;
    aPath.reserve(rEncoded.size());
    for (std::size_t i = 0; i < rEncoded.size(); ++i) {
        if (rEncoded[i] != '%') {
            aPath += rEncoded[i];
            continue;
        }
        // Both digits must lie within the text; a failed first one also keeps the second from
        // being read, so "%4" at the end is refused.
        const int nHigh = i + 2 < rEncoded.size() ? hexValue(rEncoded[i + 1]) : -1;
        const int nLow = nHigh >= 0 ? hexValue(rEncoded[i + 2]) : -1;
        // "%00" is refused, as a zero byte would cut the path short in every system call.
        if (nLow < 0 || nHigh * 16 + nLow == 0)
            return std::nullopt;
        aPath += char(nHigh * 16 + nLow);
        i += 2;
    }
    return aPath;
}

// Wider than what fileUriToPath accepts: "file:/x" passes here but has no "//" and gives no path
// there.
bool hasFileScheme(std::string_view aText) { return startsWithNoCase(aText, "file:"); }

std::string pathToFileUri(const std::string& rPath)
{
    std::string aUri = "file://";
    appendPercentEncodedPath(aUri, rPath);
    return aUri;
}

std::optional<std::string> fileUriToPath(std::string_view rUri)
{
    const std::optional<std::string_view> aEncoded = localUriPath(rUri);
    if (!aEncoded)
        return std::nullopt;
    return percentDecodePath(*aEncoded);
}

std::optional<std::string> fileUriToPath(const String& rUri)
{
    // The converted text lives until the call is over, and the result is a string of its own, so
    // no view outlasts it.
    return fileUriToPath(
        convertUnicodeToText(rUri, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS));
}

} // namespace com::kel::vona

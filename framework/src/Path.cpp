// Lexical paths, name conversion and the two forms of file URL.
#include <vona/Path.hpp>

#include <algorithm>

namespace com::kel::vona {

namespace {

template <class S> bool isDot(const S& rPart) { return rPart.size() == 1 && rPart[0] == '.'; }

template <class S> bool isDotDot(const S& rPart)
{
    return rPart.size() == 2 && rPart[0] == '.' && rPart[1] == '.';
}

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
    typename S::size_type nStart = rPath[0] == '/' ? 1 : 0;
    if (nStart == rPath.size())
        return true;
    for (;;) {
        typename S::size_type nEnd = std::min(rPath.find('/', nStart), rPath.size());
        const typename S::size_type nLength = nEnd - nStart;
        if (nLength == 0
            || (rPath[nStart] == '.'
                && (nLength == 1 || (nLength == 2 && rPath[nStart + 1] == '.'))))
            return false;
        if (nEnd == rPath.size())
            return true;
        nStart = nEnd + 1;
    }
}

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
    if (aResult.empty())
        aResult.push_back(bAbsolute ? '/' : '.');
    return aResult;
}

template <class S> S joined(const S& rFolder, const S& rName)
{
    if (rFolder.empty())
        return rName;
    S aPath = rFolder;
    if (aPath.back() != '/')
        aPath.push_back('/');
    return aPath + rName;
}

template <class S> S lastComponent(const S& rPath)
{
    const typename S::size_type nEnd = rPath.find_last_not_of('/');
    if (nEnd == S::npos)
        return S();
    const typename S::size_type nSlash = rPath.rfind('/', nEnd);
    const typename S::size_type nStart = nSlash == S::npos ? 0 : nSlash + 1;
    return rPath.substr(nStart, nEnd + 1 - nStart);
}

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

template <class S> S extension(const S& rPath)
{
    const S aBase = lastComponent(rPath);
    const typename S::size_type nDot = aBase.rfind('.');
    return nDot == S::npos ? S() : aBase.substr(nDot + 1);
}

bool keptInUri(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::string_view("-._~/!$&'()*+,=:@").find(char(c)) != std::string_view::npos;
}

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

std::optional<String> identifierPath(const String& rIdentifier)
{
    if (!rIdentifier.starts_with(FILE_SCHEME))
        return std::nullopt;
    return rIdentifier.substr(FILE_SCHEME.size());
}

std::string percentEncodePath(const std::string& rPath)
{
    static constexpr char aHex[] = "0123456789ABCDEF";
    std::string aEncoded;
    aEncoded.reserve(rPath.size());
    for (const char c : rPath) {
        const auto nByte = static_cast<unsigned char>(c);
        if (keptInUri(nByte)) {
            aEncoded += c;
        } else {
            aEncoded += '%';
            aEncoded += aHex[nByte >> 4];
            aEncoded += aHex[nByte & 15];
        }
    }
    return aEncoded;
}

std::optional<std::string> percentDecodePath(std::string_view rEncoded)
{
    std::string aPath;
    aPath.reserve(rEncoded.size());
    for (std::size_t i = 0; i < rEncoded.size(); ++i) {
        if (rEncoded[i] != '%') {
            aPath += rEncoded[i];
            continue;
        }
        const int nHigh = i + 2 < rEncoded.size() ? hexValue(rEncoded[i + 1]) : -1;
        const int nLow = nHigh >= 0 ? hexValue(rEncoded[i + 2]) : -1;
        if (nLow < 0 || nHigh * 16 + nLow == 0)
            return std::nullopt;
        aPath += char(nHigh * 16 + nLow);
        i += 2;
    }
    return aPath;
}

std::string pathToFileUri(const std::string& rPath) { return "file://" + percentEncodePath(rPath); }

std::optional<std::string> fileUriToPath(std::string_view rUri)
{
    const std::optional<std::string_view> aEncoded = localUriPath(rUri);
    if (!aEncoded)
        return std::nullopt;
    return percentDecodePath(*aEncoded);
}

std::optional<std::string> fileUriToPath(const String& rUri)
{
    return fileUriToPath(
        convertUnicodeToText(rUri, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS));
}

} // namespace com::kel::vona

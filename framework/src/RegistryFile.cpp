// Reading and writing the registry's text file.
#include "RegistryFile.hpp"

#include <com/kel/vona/registry.hpp>
#include <vona/BoundedReader.hpp>
#include <vona/FileReplacement.hpp>
#include <vona/LineReader.hpp>
#include <vona/SystemError.hpp>
#include <vona/TextConversion.hpp>

namespace com::kel::vona {

namespace {

// Turns the registry's text file into a map of keys and back. Reading splits the text into lines,
// and parseLine unescapes and checks each key before entering it with its parents; writing escapes
// keys and values so that each entry stays on one line. Failures leave as InvalidRegistryException
// through fail. The header starts with "#", which the reader skips as a comment.
constexpr char HEADER[] = "# vona registry: one key per line, its path, then a tab and its value\n";
// Far above any registry of components: a bigger file is no registry of ours.
constexpr std::size_t SIZE_LIMIT = 64 * 1024 * 1024;

[[noreturn]] void fail(const std::string& rPath, const std::string& rWhat)
{
    throw registry::InvalidRegistryException(fromUtf8("registry " + rPath + ": " + rWhat));
}

// Leaves no raw tab or line end in the text, so that the first tab of a line is always the
// separator. The backslash must be escaped too, or a value holding "\t" as two characters would
// come back as a tab.
std::string escape(const String& rText)
{
    std::string aOut;
    for (char c : convertUnicodeToText(rText, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS)) {
        switch (c) {
        case '\\':
            aOut += "\\\\";
            break;
        case '\t':
            aOut += "\\t";
            break;
        case '\n':
            aOut += "\\n";
            break;
        case '\r':
            aOut += "\\r";
            break;
        default:
            aOut += c;
        }
    }
    return aOut;
}

// False for an unknown escape or a lone backslash at the end; rOut is then untouched.
bool unescape(std::string_view aText, String& rOut)
{
    std::string aBytes;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] != '\\') {
            aBytes += aText[i];
            continue;
        }
        if (++i == aText.size())
            return false;
        switch (aText[i]) {
        case '\\':
            aBytes += '\\';
            break;
        case 't':
            aBytes += '\t';
            break;
        case 'n':
            aBytes += '\n';
            break;
        case 'r':
            aBytes += '\r';
            break;
        default:
            return false;
        }
    }
    rOut = convertTextToUnicode(aBytes, VONA_TEXTENCODING_UTF8, VONA_TEXTTOUNICODE_FLAGS);
    return true;
}

// Enters the key with every key above it.
RegistryEntry& enterKey(RegistryEntries& rEntries, const String& rPath)
{
    for (std::size_t nSlash = rPath.find(u'/', 1); nSlash != String::npos;
         nSlash = rPath.find(u'/', nSlash + 1))
        rEntries.try_emplace(rPath.substr(0, nSlash));
    return rEntries[rPath];
}

void parseLine(
    const std::string& rPath, std::size_t nLine, std::string_view aLine, RegistryEntries& rEntries)
{
    // Without a tab nTab is npos, and the first substr takes the whole line as the key.
    std::size_t nTab = aLine.find('\t');
    String aKey;
    RegistryEntry aEntry;
    if (!unescape(aLine.substr(0, nTab), aKey)
        || (nTab != std::string::npos && !unescape(aLine.substr(nTab + 1), aEntry.aValue)))
        fail(rPath, "bad escape in line " + std::to_string(nLine));
    // Rejoining from the root must give the same text, which refuses "/a//b" and "/a/" but lets
    // "/" pass.
    if (aKey.empty() || aKey[0] != u'/' || joinKeyPath(u"/", aKey) != aKey)
        fail(rPath, "line " + std::to_string(nLine) + " is no key path");
    // "/a" and "/a" with a tab after it differ: the second has a value, an empty one.
    aEntry.bHasValue = nTab != std::string::npos;
    // A later line with a value replaces an earlier one; a line without leaves a value already
    // entered alone.
    if (aEntry.bHasValue)
        enterKey(rEntries, aKey) = aEntry;
    else
        enterKey(rEntries, aKey);
}

} // namespace

String joinKeyPath(const String& rBase, const String& rName)
{
    String aPath = rBase;
    std::size_t nStart = 0;
    while (nStart <= rName.size()) {
        std::size_t nEnd = rName.find(u'/', nStart);
        if (nEnd == String::npos)
            nEnd = rName.size();
        if (nEnd > nStart) {
            // The root already ends in the separator: "/" and "a/b" give "/a/b", "/x" and "a" give
            // "/x/a".
            if (aPath != u"/")
                aPath += u'/';
            aPath.append(rName, nStart, nEnd - nStart);
        }
        nStart = nEnd + 1;
    }
    return aPath;
}

RegistryEntries readRegistryFile(const std::string& rPath)
{
    std::string aText;
    if (const int nError
        = BoundedReader::read(rPath, aText, SIZE_LIMIT, BoundedReader::Links::Follow))
        fail(rPath, systemErrorText(nError));
    RegistryEntries aEntries;
    // The root exists even when the file is empty.
    aEntries.try_emplace(u"/");
    std::string_view aLine;
    std::size_t nLine = 1;
    for (LineReader aLines(aText); aLines.next(aLine); ++nLine) {
        // Accepts CR LF line ends; a value's own final CR is written as an escape and so is not
        // lost here.
        if (!aLine.empty() && aLine.back() == '\r')
            aLine.remove_suffix(1);
        if (!aLine.empty() && aLine[0] != '#')
            parseLine(rPath, nLine, aLine, aEntries);
    }
    return aEntries;
}

void writeRegistryFile(const std::string& rPath, const RegistryEntries& rEntries)
{
    std::string aText = HEADER;
    for (const auto& [rKey, rEntry] : rEntries) {
        // Reading enters the root anyway, so its line is needed only for a value.
        if (rKey == u"/" && !rEntry.bHasValue)
            continue;
        aText += escape(rKey);
        if (rEntry.bHasValue)
            aText += '\t' + escape(rEntry.aValue);
        aText += '\n';
    }
    // The mode is for a new file; an existing one keeps its own.
    if (const int nError = replaceFile(rPath, aText, 0644))
        fail(rPath, "cannot write: " + systemErrorText(nError));
}

} // namespace com::kel::vona

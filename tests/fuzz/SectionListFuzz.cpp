// Bookmark files come from anywhere: reading must never fail badly, a file
// written back unchanged is the same file, and setting one key changes that
// key's line and nothing else.
#include "FuzzInput.hpp"

#include "kinds/SectionList.hpp"
#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

SectionList readFrom(const std::string& rPath)
{
    SectionList aList;
    aList.read(Reference<io::XInputStream>(new FileInStream(rPath)));
    return aList;
}

std::string writeTo(const SectionList& rList, const std::string& rPath)
{
    rList.write(Reference<io::XOutputStream>(new FileOutStream(rPath)));
    std::ifstream aIn(rPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
}

// The lines of a text without their ends (CR LF, LF or CR).
std::vector<std::string> linesOf(const std::string& rText)
{
    std::vector<std::string> aLines;
    for (std::size_t nStart = 0; nStart < rText.size();) {
        const std::size_t nBreak = rText.find_first_of("\r\n", nStart);
        aLines.push_back(rText.substr(nStart, nBreak - nStart));
        if (nBreak == std::string::npos)
            break;
        nStart = nBreak + (rText.compare(nBreak, 2, "\r\n") == 0 ? 2 : 1);
    }
    return aLines;
}

// Whether rAfter is rBefore with only the lines of rKey changed (from their
// "="on, or the bare URL line first), or with lines added between them.
bool onlyKeyLinesChanged(const std::string& rBefore, const std::string& rAfter, const String& rKey)
{
    const std::vector<std::string> aBefore = linesOf(rBefore), aAfter = linesOf(rAfter);
    if (aBefore.size() != aAfter.size()) {
        // A new key: every old line is still there, in order.
        std::size_t nFound = 0;
        for (std::size_t i = 0; i < aAfter.size() && nFound < aBefore.size(); ++i)
            nFound += aAfter[i] == aBefore[nFound];
        return nFound == aBefore.size();
    }
    std::size_t nChanged = 0;
    for (std::size_t i = 0; i < aBefore.size(); ++i) {
        if (aBefore[i] == aAfter[i])
            continue;
        ++nChanged;
        const std::size_t nEquals = aBefore[i].find('=');
        const bool bKeyLine = nEquals != std::string::npos
            && aAfter[i].compare(0, nEquals + 1, aBefore[i], 0, nEquals + 1) == 0;
        if (!bKeyLine && !(i == 0 && rKey == u"URL"))
            return false;
    }
    return nChanged <= (rKey == u"URL" ? 2u : 1u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string aInput = fuzz::writeInput("in.url", pData, nSize);
    const std::string aBytes(reinterpret_cast<const char*>(pData), nSize);
    SectionList aList = readFrom(aInput);
    const Sequence<String> aKeys = aList.getAllKeys();
    for (const String& rKey : aKeys)
        aList.getValue(rKey);
    const std::string aUnchanged = writeTo(aList, fuzz::scratchFolder() + "/same.url");
    if (nSize > 0 && aUnchanged != aBytes)
        std::abort();
    for (const String& rKey : { aKeys.empty() ? String(u"New") : aKeys[0], String(u"URL") }) {
        SectionList aChanged = readFrom(aInput);
        if (!aChanged.setValue(rKey, u"fuzz=value"))
            continue;
        const std::string aWritten = writeTo(aChanged, fuzz::scratchFolder() + "/changed.url");
        if (nSize > 0 && !onlyKeyLinesChanged(aBytes, aWritten, rKey))
            std::abort();
        if (readFrom(fuzz::scratchFolder() + "/changed.url").getValue(rKey) != u"fuzz=value")
            std::abort();
    }
    return 0;
}

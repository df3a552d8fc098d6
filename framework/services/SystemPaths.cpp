#include "SystemPaths.hpp"

#include <vona/TextConversion.hpp>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona {

namespace {

const char* absoluteVariable(const char* pName)
{
    const char* pValue = std::getenv(pName);
    return pValue && pValue[0] == '/' ? pValue : nullptr;
}

} // namespace

String pathToString(const std::string& rPath)
{
    return convertTextToUnicode(rPath, getSystemTextEncoding(), VONA_TEXTTOUNICODE_FLAGS);
}

std::string stringToPath(const String& rPath)
{
    return convertUnicodeToText(rPath, getSystemTextEncoding(), VONA_UNICODETOTEXT_FLAGS);
}

std::string homeDirectory()
{
    if (const char* pHome = absoluteVariable("HOME"))
        return pHome;
    struct passwd aAccount;
    struct passwd* pFound = nullptr;
    std::vector<char> aBuffer(16384);
    if (::getpwuid_r(::geteuid(), &aAccount, aBuffer.data(), aBuffer.size(), &pFound) == 0 && pFound
        && pFound->pw_dir && pFound->pw_dir[0] == '/')
        return pFound->pw_dir;
    return "/";
}

std::string userConfigDirectory()
{
    if (const char* pConfig = absoluteVariable("XDG_CONFIG_HOME"))
        return pConfig;
    std::string aHome = homeDirectory();
    return (aHome == "/" ? "" : aHome) + "/.config";
}

std::string temporaryDirectory()
{
    const char* pTemp = absoluteVariable("TMPDIR");
    return pTemp ? pTemp : "/tmp";
}

} // namespace com::kel::vona

namespace com::kel::vona {

std::string normalizePath(const std::string& rPath)
{
    bool bAbsolute = !rPath.empty() && rPath.front() == '/';
    std::vector<std::string> aParts;
    std::size_t nStart = 0;
    while (nStart <= rPath.size()) {
        std::size_t nEnd = std::min(rPath.find('/', nStart), rPath.size());
        std::string aPart = rPath.substr(nStart, nEnd - nStart);
        if (aPart == "..") {
            if (!aParts.empty() && aParts.back() != "..")
                aParts.pop_back();
            else if (!bAbsolute)
                aParts.push_back(aPart);
        } else if (!aPart.empty() && aPart != ".") {
            aParts.push_back(aPart);
        }
        nStart = nEnd + 1;
    }
    std::string aResult = bAbsolute ? "/" : "";
    for (std::size_t i = 0; i < aParts.size(); ++i)
        aResult += (i ? "/" : "") + aParts[i];
    return aResult;
}

} // namespace com::kel::vona

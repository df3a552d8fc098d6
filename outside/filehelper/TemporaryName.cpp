#include "TemporaryName.hpp"

#include <climits>
#include <cstdio>
#include <random>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

const std::string aPrefix = ".vona-tmp-";
constexpr std::size_t nRandomLength = 16;

std::string randomPart()
{
    static thread_local std::mt19937_64 aEngine { std::random_device {}() };
    char aText[nRandomLength + 1];
    std::snprintf(aText, sizeof aText, "%016llx", static_cast<unsigned long long>(aEngine()));
    return aText;
}

// Keeps prefix, random part, "-" and the target's name within NAME_MAX.
std::string targetPart(const std::string& rTargetName)
{
    return rTargetName.substr(0, NAME_MAX - aPrefix.size() - nRandomLength - 1);
}

} // namespace

std::string temporaryName() { return aPrefix + randomPart(); }

std::string temporaryNameFor(const std::string& rTargetName)
{
    return temporaryName() + "-" + targetPart(rTargetName);
}

bool isTemporaryName(const std::string& rName)
{
    return rName.compare(0, aPrefix.size(), aPrefix) == 0;
}

bool isTemporaryNameFor(const std::string& rName, const std::string& rTargetName)
{
    const std::size_t nDash = aPrefix.size() + nRandomLength;
    return rName.size() > nDash && rName.compare(0, aPrefix.size(), aPrefix) == 0
        && rName[nDash] == '-'
        && rName.compare(nDash + 1, std::string::npos, targetPart(rTargetName)) == 0;
}

} // namespace com::kel::vona::hierarchy::filehelper

// Names of temporary items and of the lock files that guard them.
#include "TemporaryName.hpp"

#include <algorithm>
#include <climits>
#include <system_error>

#include <vona/RandomHex.hpp>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Builds and recognises the paired names of a temporary item and its lock file. One randomPart
// result given to both itemName and lockName yields a matching pair; going back, randomOfLock
// takes the digits out of a lock name and isItemOf tests an item name against them. Everything
// here is string work without state.
const std::string aPrefix = ".vona-tmp-";
const std::string aLockSuffix = ".lock";
constexpr std::size_t nRandomLength = 16;

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether rName holds prefix and a random part at its start.
bool startsWithRandom(const std::string& rName)
{
    return rName.size() >= aPrefix.size() + nRandomLength
        && rName.compare(0, aPrefix.size(), aPrefix) == 0
        && std::all_of(rName.begin() + aPrefix.size(),
            rName.begin() + aPrefix.size() + nRandomLength, isLowerHex);
}

} // namespace

std::string TemporaryName::randomPart()
{
    std::string aText = randomHex16();
    // Throwing keeps a name without digits from being built, which the checks below would not
    // recognise.
    if (aText.empty())
        throw std::system_error(errno, std::generic_category(), "cannot name a temporary");
    return aText;
}

// With NAME_MAX at 255, 10 + 16 + 1 bytes are taken, so at most the first 228 bytes of the
// target's name are kept.
std::string TemporaryName::itemName(const std::string& rRandom, const std::string& rTargetName)
{
    // Prefix, random part, "-" and the target's name within NAME_MAX.
    return aPrefix + rRandom + "-"
        + rTargetName.substr(0, NAME_MAX - aPrefix.size() - nRandomLength - 1);
}

std::string TemporaryName::lockName(const std::string& rRandom)
{
    return aPrefix + rRandom + aLockSuffix;
}

std::string TemporaryName::randomOfLock(const std::string& rName)
{
    // The length must be exactly 10 + 16 + 5 = 31.
    if (rName.size() != aPrefix.size() + nRandomLength + aLockSuffix.size()
        || !startsWithRandom(rName)
        || rName.compare(aPrefix.size() + nRandomLength, std::string::npos, aLockSuffix) != 0)
        return std::string();
    return rName.substr(aPrefix.size(), nRandomLength);
}

bool TemporaryName::isItemOf(const std::string& rName, const std::string& rRandom)
{
    // The dash sits at index 26, so a name needs at least 28 bytes: one of the target's must
    // follow.
    const std::size_t nDash = aPrefix.size() + nRandomLength;
    return rRandom.size() == nRandomLength && rName.size() > nDash + 1 && rName.size() <= NAME_MAX
        && startsWithRandom(rName) && rName.compare(aPrefix.size(), nRandomLength, rRandom) == 0
        && rName[nDash] == '-' && rName.find('/') == std::string::npos;
}

} // namespace com::kel::vona::hierarchy::filehelper

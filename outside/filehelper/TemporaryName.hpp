#pragma once

#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// Names of items under construction: ".vona-tmp-", 16 lowercase hex digits
// of random, "-" and (the start of) the target's name, within NAME_MAX. The
// lock file that guards one is ".vona-tmp-", the same 16 digits and ".lock".
// Only names of exactly these forms are ever taken for ours: a user's
// ".vona-tmp-notes" is not.
class TemporaryName {
public:
    // A fresh random part.
    static std::string randomPart();
    static std::string itemName(const std::string& rRandom, const std::string& rTargetName);
    static std::string lockName(const std::string& rRandom);
    // The random part of a lock file's name; "" when rName is not one.
    static std::string randomOfLock(const std::string& rName);
    // Whether rName is an item name made with rRandom.
    static bool isItemOf(const std::string& rName, const std::string& rRandom);
};

} // namespace com::kel::vona::hierarchy::filehelper

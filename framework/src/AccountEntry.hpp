#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace com::kel::vona {

// What the account database says of one account: the parts the framework uses.
struct AccountEntry {
    std::string aName;
    std::string aHome;
    uid_t nUid = 0;

    // The account of a uid, or of a login name; nothing when the database has none.
    static std::optional<AccountEntry> ofUid(uid_t nUid);
    static std::optional<AccountEntry> ofName(const char* pName);
};

} // namespace com::kel::vona

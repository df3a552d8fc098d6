// The name of the account the process runs as.
#include <vona/Security.hpp>

#include <unistd.h>

#include <cstdlib>

#include "AccountEntry.hpp"
#include <vona/TextConversion.hpp>

namespace com::kel::vona {

bool getUserName(String& rName)
{
    const uid_t nUid = ::geteuid();
    std::optional<AccountEntry> aAccount;
    // Several login names may share a uid: the one logged in with is the one to show.
    for (const char* pVariable : { "USER", "LOGNAME" }) {
        const char* pValue = std::getenv(pVariable);
        if (pValue && *pValue && (aAccount = AccountEntry::ofName(pValue))
            && aAccount->nUid == nUid)
            break;
        aAccount.reset();
    }
    if (!aAccount)
        aAccount = AccountEntry::ofUid(nUid);
    if (!aAccount)
        return false;
    rName
        = convertTextToUnicode(aAccount->aName, getSystemTextEncoding(), VONA_TEXTTOUNICODE_FLAGS);
    return true;
}

} // namespace com::kel::vona

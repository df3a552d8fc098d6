// The name of the account the process runs as.
#include <vona/Security.hpp>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <vona/TextConversion.hpp>

namespace com::kel::vona {

namespace {

// Searches by name if pName is given, otherwise by nUid. The entry found must belong to nUid in
// both cases; on failure rName is unchanged.
bool lookUp(const char* pName, uid_t nUid, std::string& rName)
{
    long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give.
    std::vector<char> aBuffer(nSize > 0 ? std::size_t(nSize) : 16384);
    passwd aEntry {};
    passwd* pResult = nullptr;
    int nError = pName ? getpwnam_r(pName, &aEntry, aBuffer.data(), aBuffer.size(), &pResult)
                       : getpwuid_r(nUid, &aEntry, aBuffer.data(), aBuffer.size(), &pResult);
    if (nError != 0 || !pResult || pResult->pw_uid != nUid)
        return false;
    rName = pResult->pw_name;
    return true;
}

} // namespace

// Several account names can share one user ID, so the environment may pick among them, but a name
// counts only if its account has the effective user ID. Otherwise the ID itself is looked up.
bool getUserName(String& rName)
{
    uid_t nUid = geteuid();
    std::string aName;
    bool bFound = false;
    for (const char* pVariable : { "USER", "LOGNAME" }) {
        const char* pValue = std::getenv(pVariable);
        if (pValue && *pValue && lookUp(pValue, nUid, aName)) {
            bFound = true;
            break;
        }
    }
    if (!bFound && !lookUp(nullptr, nUid, aName))
        return false;
    rName = convertTextToUnicode(aName, getSystemTextEncoding(), VONA_TEXTTOUNICODE_FLAGS);
    return true;
}

} // namespace com::kel::vona

// Account lookups, with a buffer that grows to the entry.
#include "AccountEntry.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace com::kel::vona {

namespace {

// A larger entry than this is no account anyone made.
constexpr std::size_t MAX_ENTRY_BYTES = std::size_t(1) << 20;

template <class F> std::optional<AccountEntry> lookUp(F fLookUp)
{
    const long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> aBuffer(nSize > 0 ? std::size_t(nSize) : 16384);
    passwd aEntry {};
    passwd* pFound = nullptr;
    int nError;
    while (
        (nError = fLookUp(aEntry, aBuffer, pFound)) == ERANGE && aBuffer.size() < MAX_ENTRY_BYTES)
        aBuffer.resize(aBuffer.size() * 2);
    if (nError != 0 || !pFound)
        return std::nullopt;
    return AccountEntry { pFound->pw_name ? pFound->pw_name : "",
        pFound->pw_dir ? pFound->pw_dir : "", pFound->pw_uid };
}

} // namespace

std::optional<AccountEntry> AccountEntry::ofUid(uid_t nUid)
{
    return lookUp([nUid](passwd& rEntry, std::vector<char>& rBuffer, passwd*& rFound) {
        return ::getpwuid_r(nUid, &rEntry, rBuffer.data(), rBuffer.size(), &rFound);
    });
}

std::optional<AccountEntry> AccountEntry::ofName(const char* pName)
{
    return lookUp([pName](passwd& rEntry, std::vector<char>& rBuffer, passwd*& rFound) {
        return ::getpwnam_r(pName, &rEntry, rBuffer.data(), rBuffer.size(), &rFound);
    });
}

} // namespace com::kel::vona

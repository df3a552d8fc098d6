// What the process shares: the vocabulary and the kinds' static lists (the
// one object every content holds), file name conversion, the trash location,
// the desktop user's account and the service manager of the root.
#include "component/ProviderContext.hpp"

#include "component/DesktopVocabulary.hpp"

#include <trash/TrashLocation.hpp>
#include <vona/Mutex.hpp>
#include <vona/TextConversion.hpp>
#include <vona/UserPaths.hpp>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace com::kel::vona::hierarchy {

std::atomic<Int32> ProviderContext::s_nEncoding { VONA_TEXTENCODING_ISO_8859_1 };

namespace {

// Standard conversion flags: replace what cannot be converted, never refuse.
constexpr UInt32 nToTextFlags = 0x4566;
constexpr UInt32 nToUnicodeFlags = 0x333;

// The trash location is published once, complete; readers test the flag only.
std::atomic<bool> s_bTrashDirReady { false };
String s_aTrashDir;

Mutex& trashDirMutex()
{
    static Mutex aMutex;
    return aMutex;
}

// The desktop user's account. Guarded by its own mutex: a later initialize
// may replace it while task threads read it. Its ids are also kept in one
// word, read without the lock: every IsReadonly read asks for them.
struct Account {
    Mutex aMutex;
    struct passwd aPasswd { };
    char aPWBuf[2048];
    std::atomic<std::uint64_t> nIds { 0 };

    static std::uint64_t idsOf(uid_t nUser, gid_t nGroup)
    {
        static_assert(sizeof(uid_t) == 4 && sizeof(gid_t) == 4);
        return std::uint64_t(nUser) << 32 | nGroup;
    }
};

Account& account()
{
    static Account aAccount;
    return aAccount;
}

// The service manager of the newest root, until that root withdraws it. A
// leaf lock, nothing is called while it is held; never destroyed, so that a
// root destroyed at exit still finds it.
struct PublishedFactory {
    Mutex aMutex;
    const Reference<lang::XMultiServiceFactory>* pFactory = nullptr;
};

PublishedFactory& publishedFactory()
{
    static PublishedFactory& rPublished = *new PublishedFactory;
    return rPublished;
}

} // namespace

void ProviderContext::addPropertyToMap(const String& rName, Int32 nHandle)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->properties().add(rName, nHandle);
}

Int32 ProviderContext::mapProperty(const String& rName)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->properties().handle(rName) : -1;
}

const String& ProviderContext::mapProperty(Int32 nHandle)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->properties().name(nHandle) : DesktopVocabulary::noName();
}

void ProviderContext::addCommandToMap(const String& rName, Int32 nHandle)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->commands().add(rName, nHandle);
}

Int32 ProviderContext::mapCommand(const String& rName)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commands().handle(rName) : -1;
}

const String& ProviderContext::mapCommand(Int32 nHandle)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commands().name(nHandle) : DesktopVocabulary::noName();
}

std::string ProviderContext::convertFilename(std::u16string_view aName)
{
    if (aName.empty())
        return {};
    return convertUnicodeToText(aName, s_nEncoding.load() & 0xFFFF, nToTextFlags);
}

String ProviderContext::convertFilename(const std::string& rName)
{
    if (rName.empty())
        return {};
    return convertTextToUnicode(rName, s_nEncoding.load() & 0xFFFF, nToUnicodeFlags);
}

void ProviderContext::convertFilename(std::string_view aName, String& rText)
{
    // Plain ASCII in an encoding that writes ASCII as itself, as nearly every
    // name is, becomes its characters byte by byte.
    const Int32 nEncoding = s_nEncoding.load() & 0xFFFF;
    const bool bAsciiAsItself = nEncoding == VONA_TEXTENCODING_UTF8
        || nEncoding == VONA_TEXTENCODING_ISO_8859_1 || nEncoding == VONA_TEXTENCODING_MS_1252
        || nEncoding == VONA_TEXTENCODING_ASCII_US;
    if (bAsciiAsItself && std::all_of(aName.begin(), aName.end(), [](char c) {
            return static_cast<unsigned char>(c - 1) < 0x7F;
        })) {
        rText.resize(aName.size());
        std::copy(aName.begin(), aName.end(), rText.begin());
        return;
    }
    rText = convertFilename(std::string(aName));
}

const String& ProviderContext::getTrashDir()
{
    if (s_bTrashDirReady.load(std::memory_order_acquire))
        return s_aTrashDir;
    Guard aGuard(trashDirMutex());
    if (!s_bTrashDirReady.load(std::memory_order_relaxed)) {
        // An exception (of the configuration service, or a location that is not absolute)
        // leaves nothing published, so the next call tries again.
        s_aTrashDir = convertFilename(
            TrashLocation::locate(getServiceFactory(), convertFilename(getHomeDirectory())));
        s_bTrashDirReady.store(true, std::memory_order_release);
    }
    return s_aTrashDir;
}

const Sequence<beans::Property>& ProviderContext::getStaticPropertyList(const std::string& rKind)
{
    static const Sequence<beans::Property> aNone;
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->propertyLists().get(rKind) : aNone;
}

void ProviderContext::registerStaticPropertyList(
    const Sequence<beans::Property>& rList, const std::string& rKind)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->propertyLists().set(rList, rKind);
}

const Sequence<ucb::CommandInfo>& ProviderContext::getStaticCommandInfoList(
    const std::string& rKind)
{
    static const Sequence<ucb::CommandInfo> aNone;
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commandLists().get(rKind) : aNone;
}

void ProviderContext::registerStaticCommandInfoList(
    const Sequence<ucb::CommandInfo>& rList, const std::string& rKind)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->commandLists().set(rList, rKind);
}

void ProviderContext::lookUpAccount(const std::string& rUser)
{
    Account& rAccount = account();
    struct passwd aFound { };
    struct passwd* pFound = nullptr;
    char aBuffer[sizeof rAccount.aPWBuf];
    if (getpwnam_r(rUser.c_str(), &aFound, aBuffer, sizeof aBuffer, &pFound) != 0 || !pFound)
        return; // a failed lookup keeps the account we had
    Guard aGuard(rAccount.aMutex);
    std::memcpy(rAccount.aPWBuf, aBuffer, sizeof aBuffer);
    auto rebase
        = [&](char* pText) { return pText ? rAccount.aPWBuf + (pText - aBuffer) : nullptr; };
    rAccount.aPasswd = aFound;
    rAccount.aPasswd.pw_name = rebase(aFound.pw_name);
    rAccount.aPasswd.pw_passwd = rebase(aFound.pw_passwd);
    rAccount.aPasswd.pw_gecos = rebase(aFound.pw_gecos);
    rAccount.aPasswd.pw_dir = rebase(aFound.pw_dir);
    rAccount.aPasswd.pw_shell = rebase(aFound.pw_shell);
    rAccount.nIds.store(Account::idsOf(aFound.pw_uid, aFound.pw_gid), std::memory_order_relaxed);
}

uid_t ProviderContext::getUserId()
{
    return uid_t(account().nIds.load(std::memory_order_relaxed) >> 32);
}

gid_t ProviderContext::getGroupId()
{
    return gid_t(account().nIds.load(std::memory_order_relaxed) & 0xffffffffU);
}

// The desktop user's home. The user this process runs as has the one home rule
// of every part ($HOME when absolute, else the account's), which holds for a
// uid without an account too; another user named by initialize lives in that
// account's home.
String ProviderContext::getHomeDirectory()
{
    {
        Guard aGuard(account().aMutex);
        const struct passwd& rPasswd = account().aPasswd;
        if (rPasswd.pw_name && rPasswd.pw_uid != ::geteuid())
            return convertFilename(std::string(rPasswd.pw_dir ? rPasswd.pw_dir : ""));
    }
    return convertFilename(UserPaths::home().value_or(std::string()));
}

Reference<lang::XMultiServiceFactory> ProviderContext::getServiceFactory()
{
    Guard aGuard(publishedFactory().aMutex);
    const Reference<lang::XMultiServiceFactory>* pFactory = publishedFactory().pFactory;
    return pFactory ? *pFactory : Reference<lang::XMultiServiceFactory>();
}

void ProviderContext::publishServiceFactory(const Reference<lang::XMultiServiceFactory>& rFactory)
{
    Guard aGuard(publishedFactory().aMutex);
    publishedFactory().pFactory = &rFactory;
}

void ProviderContext::withdrawServiceFactory(const Reference<lang::XMultiServiceFactory>& rFactory)
{
    Guard aGuard(publishedFactory().aMutex);
    if (publishedFactory().pFactory == &rFactory)
        publishedFactory().pFactory = nullptr;
}

} // namespace com::kel::vona::hierarchy

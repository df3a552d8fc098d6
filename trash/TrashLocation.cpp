// The one rule for the trash directory's place, and the checks made before anything goes there.
#include <trash/TrashLocation.hpp>

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/io.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

// The configured directory's key; empty when the settings do not name one.
Reference<registry::XRegistryKey> trashKey(const Reference<registry::XSimpleRegistry>& xRegistry)
{
    Reference<registry::XRegistryKey> xKey = xRegistry->getRootKey();
    for (const char16_t* pName : { u"Directories", u"Trash-Dir" }) {
        if (!xKey.is())
            return {};
        xKey = xKey->openKey(pName);
    }
    return xKey;
}

[[noreturn]] void refuse(const std::string& rText) { throw io::IOException(fromAscii(rText)); }

[[noreturn]] void refuse(const std::string& rPath, const std::string& rWhy)
{
    throw io::IOException(u"the trash directory " + pathToString(rPath) + fromAscii(": " + rWhy));
}

bool writableByOthers(const struct stat& rStatus)
{
    return (rStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// lstat of rPath, made as a private directory when it is missing; rMade tells whether it was.
struct stat statOrMake(const std::string& rPath, bool& rMade)
{
    struct stat aStatus;
    rMade = false;
    if (::lstat(rPath.c_str(), &aStatus) == 0)
        return aStatus;
    if (errno != ENOENT)
        refuse(rPath, "cannot examine " + rPath + ": error " + std::to_string(errno));
    if (::mkdir(rPath.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(rPath, "cannot make " + rPath + ": error " + std::to_string(errno));
    rMade = true;
    if (::lstat(rPath.c_str(), &aStatus) != 0)
        refuse(rPath, "cannot examine " + rPath + ": error " + std::to_string(errno));
    return aStatus;
}

// The last component: opened without following a link, then checked on what was opened.
void checkTrashDirectory(const std::string& rPath, bool bMade)
{
    int nFd = ::open(rPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nFd < 0)
        refuse(rPath, "is not a directory (or is a link)");
    struct stat aStatus;
    int nError = ::fstat(nFd, &aStatus) == 0 ? 0 : errno;
    if (!nError && bMade && aStatus.st_uid == ::geteuid() && ::fchmod(nFd, 0700) != 0)
        nError = errno;
    if (!nError && bMade)
        aStatus.st_mode = (aStatus.st_mode & ~07777) | 0700;
    ::close(nFd);
    if (nError)
        refuse(rPath, "cannot examine it: error " + std::to_string(nError));
    if (aStatus.st_uid != ::geteuid())
        refuse(rPath, "is not owned by this user");
    // Other programs make the trash 0755; what matters is that nobody else can change it.
    if (writableByOthers(aStatus))
        refuse(rPath, TrashLocation::OPEN_TO_OTHERS);
}

} // namespace

std::string TrashLocation::locate(
    const Reference<lang::XMultiServiceFactory>& xServiceManager, const std::string& rHome)
{
    Reference<lang::XInterface> xConfig = xServiceManager.is()
        ? xServiceManager->createInstance(u"com.kel.vona.config.SpecialConfigManager")
        : Reference<lang::XInterface>();
    Reference<registry::XSimpleRegistry> xRegistry(xConfig, Query);
    Reference<frame::XConfigManager> xVariables(xConfig, Query);
    Reference<registry::XRegistryKey> xKey = xRegistry.is() && xVariables.is()
        ? trashKey(xRegistry)
        : Reference<registry::XRegistryKey>();
    if (!xKey.is())
        return normalizePath(rHome + "/.qv-fsys-trash");
    std::string aConfigured = xKey->hasValue()
        ? stringToPath(xVariables->substituteVariables(xKey->getStringValue()))
        : "";
    if (aConfigured.empty() || aConfigured[0] != '/')
        refuse(NOT_ABSOLUTE);
    return normalizePath(aConfigured + "/fsys-trash");
}

void TrashLocation::prepare(const std::string& rTrashDirectory)
{
    if (rTrashDirectory.empty() || rTrashDirectory[0] != '/')
        refuse(NOT_ABSOLUTE);
    struct stat aParent;
    if (::stat("/", &aParent) != 0)
        refuse(rTrashDirectory, "cannot examine /");
    std::size_t nStart = 1;
    while (nStart < rTrashDirectory.size()) {
        std::size_t nEnd = rTrashDirectory.find('/', nStart);
        bool bLast = nEnd == std::string::npos;
        std::string aPart = rTrashDirectory.substr(0, bLast ? rTrashDirectory.size() : nEnd);
        bool bMade = false;
        struct stat aStatus = statOrMake(aPart, bMade);
        // In a folder others can write to, only this user's own folder may lead on.
        if (writableByOthers(aParent)
            && (!S_ISDIR(aStatus.st_mode) || aStatus.st_uid != ::geteuid()))
            refuse(rTrashDirectory,
                aPart + " lies in a shared folder and is not this user's own folder");
        if (bLast) {
            checkTrashDirectory(aPart, bMade);
            return;
        }
        if (S_ISLNK(aStatus.st_mode) && ::stat(aPart.c_str(), &aStatus) != 0)
            refuse(rTrashDirectory, "cannot follow " + aPart);
        if (!S_ISDIR(aStatus.st_mode))
            refuse(rTrashDirectory, aPart + " is not a directory");
        aParent = aStatus;
        nStart = nEnd + 1;
    }
    refuse(NOT_ABSOLUTE); // "/" itself
}

} // namespace com::kel::vona

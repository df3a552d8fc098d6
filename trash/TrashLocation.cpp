// The one rule for the trash directory's place, and the checks made before anything goes there.
#include <trash/TrashLocation.hpp>

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/io.hpp>
#include <com/kel/vona/registry.hpp>
#include <trash/TrashLayout.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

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

[[noreturn]] void refuse(const std::string& rText) { throw io::IOException(pathToString(rText)); }

[[noreturn]] void refuse(const std::string& rPath, const std::string& rWhy)
{
    throw io::IOException(pathToString("the trash directory " + quotedPath(rPath) + " " + rWhy));
}

// A failed call on the way to the trash, or on the trash directory itself, said with its path
// once.
[[noreturn]] void refuse(const std::string& rPath, const SystemError& rError)
{
    if (rError.path() == rPath)
        refuse(
            SystemError(rError.code(), rError.operation() + " the trash directory", rPath).text());
    refuse(rPath, "cannot be used: " + rError.text());
}

bool writableByOthers(const struct stat& rStatus)
{
    return (rStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether nobody but this user and the administrator can change what rStatus's folder holds:
// owned by one of them and writable by no one else, unless sticky (then nobody can rename or
// remove another's entry in it).
bool isTrusted(const struct stat& rStatus)
{
    return (rStatus.st_uid == 0 || rStatus.st_uid == ::geteuid())
        && (!writableByOthers(rStatus) || (rStatus.st_mode & S_ISVTX));
}

// lstat of rPath, made as a private directory when it is missing; rMade tells whether it was.
struct stat statOrMake(const std::string& rTrash, const std::string& rPath, bool& rMade)
{
    struct stat aStatus;
    rMade = false;
    if (::lstat(rPath.c_str(), &aStatus) == 0)
        return aStatus;
    if (errno != ENOENT)
        refuse(rTrash, SystemError::fromErrno("examine", rPath));
    if (::mkdir(rPath.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(rTrash, SystemError::fromErrno("make", rPath));
    rMade = true;
    if (::lstat(rPath.c_str(), &aStatus) != 0)
        refuse(rTrash, SystemError::fromErrno("examine", rPath));
    return aStatus;
}

// The last component: opened without following a link, then checked on what was opened, which
// stays open for what follows.
FileDescriptor checkTrashDirectory(const std::string& rPath, bool bMade)
{
    FileDescriptor aFd(::open(rPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!aFd.valid())
        refuse(rPath, "is not a directory (or is a link)");
    struct stat aStatus;
    if (::fstat(aFd.get(), &aStatus) != 0)
        refuse(rPath, SystemError::fromErrno("examine", rPath));
    if (bMade && aStatus.st_uid == ::geteuid()) {
        if (::fchmod(aFd.get(), 0700) != 0)
            refuse(rPath, SystemError::fromErrno("protect", rPath));
        aStatus.st_mode = (aStatus.st_mode & ~07777) | 0700;
    }
    if (aStatus.st_uid != ::geteuid())
        refuse(rPath, "is not owned by this user");
    // Other programs make the trash 0755; what matters is that nobody else can change it.
    if (writableByOthers(aStatus))
        refuse(rPath, TrashLocation::OPEN_TO_OTHERS);
    return aFd;
}

// A configured place: a plain absolute path of a sane length, outside the kernel's own files.
void checkConfigured(const std::string& rPlace)
{
    if (rPlace.size() > TrashLocation::MAX_CONFIGURED)
        refuse(TrashLocation::TOO_LONG);
    if (rPlace.find('\0') != std::string::npos)
        refuse(TrashLocation::HOLDS_NUL);
    if (rPlace.empty() || rPlace[0] != '/')
        refuse(TrashLocation::NOT_ABSOLUTE);
    std::string aNormal = normalizePath(rPlace);
    if (isPathAtOrWithin(aNormal, "/proc") || isPathAtOrWithin(aNormal, "/sys"))
        refuse(TrashLocation::KERNEL_FILES);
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
    checkConfigured(aConfigured);
    return normalizePath(aConfigured + "/fsys-trash");
}

FileDescriptor TrashLocation::prepare(const std::string& rTrashDirectory)
{
    if (rTrashDirectory.empty() || rTrashDirectory[0] != '/')
        refuse(NOT_ABSOLUTE);
    struct stat aParent;
    if (::stat("/", &aParent) != 0)
        refuse(rTrashDirectory, SystemError::fromErrno("examine", "/"));
    std::size_t nStart = 1;
    while (nStart < rTrashDirectory.size()) {
        std::size_t nEnd = rTrashDirectory.find('/', nStart);
        bool bLast = nEnd == std::string::npos;
        std::string aPart = rTrashDirectory.substr(0, bLast ? rTrashDirectory.size() : nEnd);
        // Whoever may change a folder on the way may move the trash away or swap a link in.
        if (!isTrusted(aParent))
            refuse(rTrashDirectory,
                "lies in " + quotedPath(dirnameOf(aPart)) + ", which other users can change");
        bool bMade = false;
        struct stat aStatus = statOrMake(rTrashDirectory, aPart, bMade);
        if (bLast)
            return checkTrashDirectory(aPart, bMade);
        if (S_ISLNK(aStatus.st_mode)) {
            if (aStatus.st_uid != 0 && aStatus.st_uid != ::geteuid())
                refuse(rTrashDirectory,
                    "lies below " + quotedPath(aPart) + ", a link of another user");
            if (::stat(aPart.c_str(), &aStatus) != 0)
                refuse(rTrashDirectory, SystemError::fromErrno("follow", aPart));
        }
        if (!S_ISDIR(aStatus.st_mode))
            refuse(rTrashDirectory, "lies below " + quotedPath(aPart) + ", which is not a folder");
        aParent = aStatus;
        nStart = nEnd + 1;
    }
    refuse(NOT_ABSOLUTE); // "/" itself
}

} // namespace com::kel::vona

// Which trashes there are under the chosen layout, which one takes an item, which one holds a
// path.
#include <trash/TrashPlaces.hpp>

#include "FreedesktopTrashLayout.hpp"
#include "OwnTrashLayout.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/registry.hpp>
#include <trash/TrashLocation.hpp>
#include <vona/BoundedReader.hpp>
#include <vona/LineReader.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>
#include <vona/UserPaths.hpp>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

using Kind = FreedesktopTrashLayout::Kind;

// File systems of the kernel's own that hold no user's files.
bool isPseudoFileSystem(const std::string& rType)
{
    // The match is on the whole type name. A type missing here counts as a real volume, so its
    // mount point is searched for trashes; a type listed here hides whatever trash lies on it.
    static const char* const aTypes[] = { "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue",
        "debugfs", "tracefs", "securityfs", "pstore", "bpf", "autofs", "fusectl", "configfs",
        "hugetlbfs", "binfmt_misc", "nsfs", "efivarfs", "rpc_pipefs", "selinuxfs" };
    return std::find(std::begin(aTypes), std::end(aTypes), rType) != std::end(aTypes);
}

// A mount point as the kernel writes it: blanks, tabs, line ends and backslashes as \ooo.
std::string unescapeMountPoint(const std::string& rText)
{
    std::string aOut;
    for (std::size_t i = 0; i < rText.size(); ++i) {
        // Three digits must follow the backslash inside the text; a backslash without them is
        // copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
        bool bOctal = rText[i] == '\\' && i + 3 < rText.size()
            && std::all_of(rText.begin() + i + 1, rText.begin() + i + 4,
                [](char c) { return c >= '0' && c <= '7'; });
        if (bOctal) {
            aOut += char(
                (rText[i + 1] - '0') * 64 + (rText[i + 2] - '0') * 8 + (rText[i + 3] - '0'));
            // The loop's own ++i passes the backslash, so only the three digits are skipped here.
            i += 3;
        } else {
            aOut += rText[i];
        }
    }
    return aOut;
}

// The top directories of the mounted volumes that may hold users' files, from the kernel's table
// of this process's mounts (or the table $VONA_MOUNT_TABLE names, in that form).
std::vector<std::string> mountedTops()
{
    // An unset, empty or relative value falls back to the kernel's table. A table that cannot be
    // read gives no volumes rather than an error, so all() still lists the other trashes.
    const char* pTable = std::getenv("VONA_MOUNT_TABLE");
    std::string aText;
    std::vector<std::string> aTops;
    if (BoundedReader::read(pTable && pTable[0] == '/' ? pTable : "/proc/self/mountinfo", aText,
            16u << 20, BoundedReader::Links::Follow)
        != 0)
        return aTops;
    std::string_view aLine;
    for (LineReader aLines(aText); aLines.next(aLine);) {
        // "id parent major:minor root mountpoint options ... - type source options"
        std::vector<std::string> aFields;
        std::size_t nStart = 0;
        // find() gives npos after the last blank, which min() turns into the line's length; nStart
        // then ends one past it and stops the loop. For "a b" the fields start at 0 and 2, and
        // nStart = 4 ends it.
        while (nStart <= aLine.size()) {
            std::size_t nEnd = std::min(aLine.find(' ', nStart), aLine.size());
            aFields.emplace_back(aLine.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        // The number of optional fields before the dash varies, so the file system type is found
        // from the dash, while the mount point has the fixed index 4. The size and end checks must
        // come before either is read.
        auto itDash = std::find(aFields.begin(), aFields.end(), "-");
        if (aFields.size() < 5 || itDash == aFields.end() || itDash + 1 == aFields.end()
            || isPseudoFileSystem(*(itDash + 1)))
            continue;
        std::string aTop = unescapeMountPoint(aFields[4]);
        // Mounts stacked on one folder repeat its path; without this check all() would list the
        // same trash once for each of them.
        if (std::find(aTops.begin(), aTops.end(), aTop) == aTops.end())
            aTops.push_back(aTop);
    }
    return aTops;
}

std::string uidText() { return std::to_string(::geteuid()); }

std::shared_ptr<const TrashLayout> sharedVolumeTrash(const std::string& rTop)
{
    // For the user id 1000 and the top "/media/usb" this names "/media/usb/.Trash/1000". Whether
    // it exists or may be used is settled by the caller, through prepare() or isDirectory().
    return std::make_shared<FreedesktopTrashLayout>(
        joinPath(rTop, ".Trash/" + uidText()), Kind::SHARED_VOLUME, rTop);
}

std::shared_ptr<const TrashLayout> ownVolumeTrash(const std::string& rTop)
{
    return std::make_shared<FreedesktopTrashLayout>(
        joinPath(rTop, ".Trash-" + uidText()), Kind::OWN_VOLUME, rTop);
}

bool deviceOf(const std::string& rPath, dev_t& rDevice)
{
    struct stat aStatus;
    // stat follows links, so a link yields the device of its target. On failure rDevice keeps its
    // old value.
    if (::stat(rPath.c_str(), &aStatus) != 0)
        return false;
    rDevice = aStatus.st_dev;
    return true;
}

// The device of rPath, or of its nearest ancestor that exists.
dev_t deviceOfNearest(std::string aPath)
{
    // The trash directory may not have been made yet, so the walk goes up until something exists.
    // It ends at "/" at the latest, which needs an absolute path; 0 is left if even "/" cannot be
    // examined.
    dev_t nDevice = 0;
    while (!deviceOf(aPath, nDevice) && aPath != "/")
        aPath = dirnameOf(aPath);
    return nDevice;
}

// The topmost folder above rPath on the device nDevice.
std::string volumeTop(const std::string& rPath, dev_t nDevice)
{
    // With "/media/usb" mounted, "/media/usb/a" climbs to "/media/usb" and stops there, because
    // "/media" has another device number. A parent that cannot be examined stops the climb too.
    std::string aTop = rPath;
    dev_t nParent = 0;
    while (aTop != "/" && deviceOf(dirnameOf(aTop), nParent) && nParent == nDevice)
        aTop = dirnameOf(aTop);
    return aTop;
}

bool isMountTop(const std::string& rTop)
{
    // A top is recognised by a device number that differs from its parent's. Where either cannot
    // be read the answer is no, except for "/", which needs no lookup.
    dev_t nTop = 0, nParent = 0;
    return rTop == "/"
        || (deviceOf(rTop, nTop) && deviceOf(dirnameOf(rTop), nParent) && nTop != nParent);
}

bool isDirectory(const std::string& rPath)
{
    // lstat keeps a link to a directory from counting as a directory.
    struct stat aStatus;
    return ::lstat(rPath.c_str(), &aStatus) == 0 && S_ISDIR(aStatus.st_mode);
}

} // namespace

TrashPlaces::Layout TrashPlaces::configuredLayout(
    const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    Reference<lang::XInterface> xConfig = xServiceManager.is()
        ? xServiceManager->createInstance(u"com.kel.vona.config.SpecialConfigManager")
        : Reference<lang::XInterface>();
    Reference<registry::XSimpleRegistry> xRegistry(xConfig, Query);
    Reference<registry::XRegistryKey> xRoot
        = xRegistry.is() ? xRegistry->getRootKey() : Reference<registry::XRegistryKey>();
    Reference<registry::XRegistryKey> xKey
        = xRoot.is() ? xRoot->openKey(u"Trash-Layout") : Reference<registry::XRegistryKey>();
    // No service manager, registry or key means the own layout. A key without a value is
    // different: its empty string matches neither name and ends in the exception below.
    if (!xKey.is())
        return Layout::OWN;
    String aValue = xKey->hasValue() ? xKey->getStringValue() : String();
    if (aValue == u"own")
        return Layout::OWN;
    if (aValue == u"freedesktop")
        return Layout::FREEDESKTOP;
    throw io::IOException(fromAscii(UNKNOWN_LAYOUT));
}

std::string TrashPlaces::home()
{
    std::optional<std::string> aHome = UserPaths::home();
    if (!aHome)
        throw io::IOException(pathToString("there is no trash: " + UserPaths::missingHome()));
    return normalizePath(*aHome);
}

std::string TrashPlaces::homeTrash()
{
    std::optional<std::string> aData = UserPaths::dataHome();
    if (!aData)
        throw io::IOException(pathToString("there is no trash: " + UserPaths::missingHome()));
    return normalizePath(joinPath(*aData, "Trash"));
}

TrashPlaces TrashPlaces::configured(const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    // Under the own layout this location is the trash itself, so a bad setting or a missing home
    // is passed on as an exception.
    if (configuredLayout(xServiceManager) != Layout::FREEDESKTOP)
        return TrashPlaces(Layout::OWN, TrashLocation::locate(xServiceManager, home()));
    // Stays empty when locating fails, which formerOwn() and holding() take as no former trash.
    // homeTrash() is called outside the try, so its failure still reaches the caller.
    std::string aOwn;
    try {
        aOwn = TrashLocation::locate(xServiceManager, home());
    } catch (const io::IOException&) {
        // A location the desktop's layout does not use cannot stop it.
    }
    return TrashPlaces(Layout::FREEDESKTOP, homeTrash(), aOwn);
}

TrashPlaces::TrashPlaces(Layout eLayout, std::string aDirectory, std::string aOwnDirectory)
    : m_eLayout(eLayout)
    , m_aDirectory(std::move(aDirectory))
    , m_aOwnDirectory(eLayout == Layout::FREEDESKTOP ? std::move(aOwnDirectory) : std::string())
{
}

std::shared_ptr<const TrashLayout> TrashPlaces::formerOwn() const
{
    // The former trash is only looked up, never made: items left in it stay reachable after a
    // change of layout.
    if (m_aOwnDirectory.empty() || !isDirectory(m_aOwnDirectory))
        return {};
    return std::make_shared<OwnTrashLayout>(m_aOwnDirectory);
}

std::shared_ptr<const TrashLayout> TrashPlaces::main() const
{
    // Each call builds a new layout object, so folders that prepare() checked and holds open on
    // one are not shared with the next.
    if (m_eLayout == Layout::OWN)
        return std::make_shared<OwnTrashLayout>(m_aDirectory);
    return std::make_shared<FreedesktopTrashLayout>(m_aDirectory, Kind::HOME);
}

std::shared_ptr<const TrashLayout> TrashPlaces::forItem(const std::string& rOriginal) const
{
    struct stat aItem;
    // The order matters: lstat must fill aItem before its device is read. A link is judged by
    // where it lies itself, not by its target, and an item that cannot be examined goes to the
    // main trash.
    if (m_eLayout == Layout::OWN || ::lstat(rOriginal.c_str(), &aItem) != 0
        || aItem.st_dev == deviceOfNearest(m_aDirectory))
        return main();
    std::string aTop = volumeTop(dirnameOf(rOriginal), aItem.st_dev);
    // The administrator's shared folder first, then the user's own; a trash that cannot be
    // made or is not this user's is not used.
    for (const auto& pTrash : { sharedVolumeTrash(aTop), ownVolumeTrash(aTop) }) {
        // prepare(true) makes the folders where needed, and the object returned is the one that
        // holds them open. If both candidates fail, the main trash takes the item although it is
        // on another device.
        try {
            if (pTrash->prepare(true))
                return pTrash;
        } catch (const io::IOException&) {
        }
    }
    return main();
}

std::shared_ptr<const TrashLayout> TrashPlaces::holding(const std::string& rPath) const
{
    if (isPathAtOrWithin(rPath, m_aDirectory))
        return main();
    if (m_eLayout == Layout::OWN)
        return {};
    if (!m_aOwnDirectory.empty() && isPathAtOrWithin(rPath, m_aOwnDirectory))
        return formerOwn();
    // A volume's trash: "TOP/.Trash-UID" or "TOP/.Trash/UID", TOP a volume's top directory.
    const std::vector<std::string> aParts = splitPath(rPath);
    std::string aTop = "/";
    // aTop is the path of the parts before i. For "/media/usb/.Trash-1000/files/a" and user id
    // 1000, i = 2 matches with aTop "/media/usb".
    for (std::size_t i = 0; i < aParts.size(); aTop = joinPath(aTop, aParts[i++])) {
        std::shared_ptr<const TrashLayout> pTrash;
        if (aParts[i] == ".Trash-" + uidText())
            pTrash = ownVolumeTrash(aTop);
        else if (aParts[i] == ".Trash" && i + 1 < aParts.size() && aParts[i + 1] == uidText())
            pTrash = sharedVolumeTrash(aTop);
        // A folder that merely bears the name, below a volume's top, is passed over and the search
        // goes on deeper.
        if (pTrash && isPathAtOrWithin(rPath, pTrash->directory()) && isMountTop(aTop))
            return pTrash;
    }
    return {};
}

std::vector<std::shared_ptr<const TrashLayout>> TrashPlaces::all() const
{
    // The main trash comes first and is listed even if its directory does not exist yet; the
    // others must exist as directories.
    std::vector<std::shared_ptr<const TrashLayout>> aTrashes { main() };
    if (m_eLayout == Layout::OWN)
        return aTrashes;
    if (std::shared_ptr<const TrashLayout> pOwn = formerOwn())
        aTrashes.push_back(pOwn);
    for (const std::string& rTop : mountedTops())
        for (const auto& pTrash : { sharedVolumeTrash(rTop), ownVolumeTrash(rTop) })
            if (pTrash->directory() != m_aDirectory && isDirectory(pTrash->directory()))
                aTrashes.push_back(pTrash);
    return aTrashes;
}

} // namespace com::kel::vona

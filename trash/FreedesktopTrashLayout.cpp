// The desktop's trash layout: items in "files", their records in "info", sizes of folders in
// "directorysizes".
#include "FreedesktopTrashLayout.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashLocation.hpp>
#include <vona/BoundedReader.hpp>
#include <vona/DirectoryReader.hpp>
#include <vona/FileReplacement.hpp>
#include <vona/LineReader.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

constexpr const char* RECORD_SUFFIX = ".trashinfo";
constexpr const char* DATE_FORMAT = "%Y-%m-%dT%H:%M:%S";
constexpr int MAX_SIBLINGS = 100000;
constexpr std::size_t MAX_SIZES = 4u << 20;

[[noreturn]] void refuse(const std::string& rPath, const std::string& rWhy)
{
    throw io::IOException(pathToString("the trash directory " + quotedPath(rPath) + " " + rWhy));
}

// A failed call on the trash's own folder, said once with its path.
[[noreturn]] void refuse(const std::string& rPath, const SystemError& rError)
{
    throw io::IOException(pathToString(
        SystemError(rError.code(), rError.operation() + " the trash directory", rPath).text()));
}

bool exists(const std::string& rPath)
{
    struct stat aStatus;
    return ::lstat(rPath.c_str(), &aStatus) == 0;
}

// Whether the folder nFolder holds an entry rName (a link counts as one, unfollowed).
bool existsAt(const FileDescriptor& rFolder, const std::string& rName)
{
    struct stat aStatus;
    return ::fstatat(rFolder.get(), rName.c_str(), &aStatus, AT_SYMLINK_NOFOLLOW) == 0;
}

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A reader of the open folder rFolder, of a descriptor of its own; one that prepare() found
// missing reads as missing.
DirectoryReader readerOf(const FileDescriptor& rFolder)
{
    errno = ENOENT;
    return DirectoryReader(rFolder.valid() ? ::openat(rFolder.get(), ".", FOLDER_FLAGS) : -1);
}

// The directory rName of the open folder nParent (at rPath): this user's, that nobody else can
// write to, not a link; made 0700 when bCreate and missing. A missing one that is not to be made
// is left so (the descriptor is then invalid).
FileDescriptor checkOwnDirectory(
    int nParent, const std::string& rName, const std::string& rPath, bool bCreate)
{
    if (bCreate && ::mkdirat(nParent, rName.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(rPath, SystemError::fromErrno("make", rPath));
    FileDescriptor aFd(::openat(nParent, rName.c_str(), FOLDER_FLAGS));
    if (!aFd.valid() && errno == ENOENT && !bCreate)
        return aFd;
    if (!aFd.valid() && (errno == ELOOP || errno == ENOTDIR))
        refuse(rPath, "is not a directory (or is a link)");
    if (!aFd.valid())
        refuse(rPath, SystemError::fromErrno("open", rPath));
    struct stat aStatus;
    if (::fstat(aFd.get(), &aStatus) != 0)
        refuse(rPath, SystemError::fromErrno("examine", rPath));
    if (aStatus.st_uid != ::geteuid())
        refuse(rPath, "is not owned by this user");
    if (aStatus.st_mode & (S_IWGRP | S_IWOTH))
        refuse(rPath, TrashLocation::OPEN_TO_OTHERS);
    return aFd;
}

// The administrator's shared folder of a volume: a real directory with the sticky bit, open.
FileDescriptor checkSharedFolder(const std::string& rPath)
{
    FileDescriptor aFd(::open(rPath.c_str(), FOLDER_FLAGS));
    struct stat aStatus;
    if (!aFd.valid() || ::fstat(aFd.get(), &aStatus) != 0 || !(aStatus.st_mode & S_ISVTX))
        refuse(rPath, "is not a directory with the sticky bit");
    // Only the administrator's: whoever owns it may rename the users' folders in it, and so
    // swap a folder of his own in for a user's trash.
    if (aStatus.st_uid != 0)
        refuse(rPath, "is not the administrator's shared folder");
    return aFd;
}

// The top of the volume of the user's own trash, open: nobody else may rename or replace what
// the top holds (it is the administrator's or the user's, writable by nobody else unless
// sticky).
FileDescriptor checkVolumeTop(const std::string& rTrash)
{
    const std::string aTop = dirnameOf(rTrash);
    FileDescriptor aFd(::open(aTop.c_str(), FOLDER_FLAGS));
    struct stat aStatus;
    if (!aFd.valid() || ::fstat(aFd.get(), &aStatus) != 0)
        refuse(rTrash, SystemError::fromErrno("examine the top of the volume of", rTrash));
    bool bOwner = aStatus.st_uid == 0 || aStatus.st_uid == ::geteuid();
    bool bShared = (aStatus.st_mode & (S_IWGRP | S_IWOTH)) && !(aStatus.st_mode & S_ISVTX);
    if (!bOwner || bShared)
        refuse(rTrash, "lies in " + quotedPath(aTop) + ", which other users can change");
    return aFd;
}

std::string trimmed(std::string_view aText)
{
    std::size_t nStart = aText.find_first_not_of(" \t");
    if (nStart == std::string_view::npos)
        return {};
    std::size_t nEnd = aText.find_last_not_of(" \t\r");
    return std::string(aText.substr(nStart, nEnd - nStart + 1));
}

bool parseLocalTime(const std::string& rText, std::time_t& rTime)
{
    struct tm aTime { };
    const char* pEnd = ::strptime(rText.c_str(), DATE_FORMAT, &aTime);
    if (!pEnd || *pEnd)
        return false;
    aTime.tm_isdst = -1;
    rTime = std::mktime(&aTime);
    return rTime != -1;
}

// The space the tree rName of the folder nFolder takes on the disk, in bytes, as "du -B1"
// counts it; links are not followed.
unsigned long long diskUsage(int nFolder, const char* pName)
{
    struct stat aStatus;
    if (::fstatat(nFolder, pName, &aStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    unsigned long long nBytes = (unsigned long long)aStatus.st_blocks * 512;
    if (!S_ISDIR(aStatus.st_mode))
        return nBytes;
    // The sizes cache is a hint its readers check: what cannot be read counts nothing.
    DirectoryReader aReader(::openat(nFolder, pName, FOLDER_FLAGS));
    while (const dirent* pEntry = aReader.next())
        nBytes += diskUsage(aReader.fd(), pEntry->d_name);
    return nBytes;
}

constexpr const char* NOT_A_RECORD = "the record is not a valid trash record";

TrashEntry damaged(const char* pWhy = NOT_A_RECORD)
{
    TrashEntry aEntry;
    aEntry.eState = TrashEntry::State::DAMAGED;
    aEntry.aWhy = pWhy;
    return aEntry;
}

} // namespace

FreedesktopTrashLayout::FreedesktopTrashLayout(std::string aDirectory, Kind eKind, std::string aTop)
    : TrashLayout(std::move(aDirectory))
    , m_eKind(eKind)
    , m_aTop(std::move(aTop))
{
}

bool FreedesktopTrashLayout::prepare(bool bCreate) const
{
    if (!bCreate && !exists(directory()))
        return false;
    keepChecked(openDirectory(bCreate));
    m_aFiles = checkOwnDirectory(directoryFd(), "files", files(), bCreate);
    m_aInfo = checkOwnDirectory(directoryFd(), "info", info(), bCreate);
    afterCheck();
    return true;
}

FileDescriptor FreedesktopTrashLayout::openDirectory(bool bCreate) const
{
    const std::string aName = basenameOf(directory());
    switch (m_eKind) {
    case Kind::SHARED_VOLUME:
        return checkOwnDirectory(
            checkSharedFolder(dirnameOf(directory())).get(), aName, directory(), bCreate);
    case Kind::OWN_VOLUME:
        return checkOwnDirectory(checkVolumeTop(directory()).get(), aName, directory(), bCreate);
    case Kind::HOME:
        break;
    }
    return TrashLocation::prepare(directory());
}

void FreedesktopTrashLayout::checkUnswapped() const
{
    TrashLayout::checkUnswapped();
    TrashLayout::checkUnswapped(m_aFiles.get(), files());
    TrashLayout::checkUnswapped(m_aInfo.get(), info());
}

int FreedesktopTrashLayout::openItemFolder(
    const std::string& rTrashPath, FileDescriptor& rFolder) const
{
    if (!isInside(rTrashPath))
        return EINVAL;
    if (!m_aFiles.valid())
        return ENOENT; // as prepare() found it
    // A part of an item lies in folders of the item, each opened without following a link.
    rFolder = FileDescriptor(::openat(m_aFiles.get(), ".", FOLDER_FLAGS));
    std::string aBelow = rTrashPath.substr(files().size() + 1);
    for (std::size_t nSlash; rFolder.valid() && (nSlash = aBelow.find('/')) != std::string::npos;
         aBelow.erase(0, nSlash + 1))
        rFolder = FileDescriptor(
            ::openat(rFolder.get(), aBelow.substr(0, nSlash).c_str(), FOLDER_FLAGS));
    return rFolder.valid() ? 0 : errno;
}

bool FreedesktopTrashLayout::holds(const std::string& rTrashPath) const
{
    // An item itself lies in files/, which is open already.
    if (std::string aName = nameOf(rTrashPath); !aName.empty())
        return existsAt(m_aFiles, aName);
    FileDescriptor aFolder;
    return openItemFolder(rTrashPath, aFolder) == 0 && existsAt(aFolder, basenameOf(rTrashPath));
}

std::string FreedesktopTrashLayout::recordPath(const std::string& rName) const
{
    return joinPath(info(), recordName(rName));
}

std::string FreedesktopTrashLayout::recordName(const std::string& rName)
{
    return rName + RECORD_SUFFIX;
}

int FreedesktopTrashLayout::readRecord(const std::string& rName, std::string& rText) const
{
    return BoundedReader::read(
        m_aInfo.get(), recordName(rName), rText, MAX_RECORD, BoundedReader::Links::Refuse);
}

std::string FreedesktopTrashLayout::nameOf(const std::string& rTrashPath) const
{
    if (!isInside(rTrashPath))
        return {};
    std::string aName = rTrashPath.substr(files().size() + 1);
    return aName.find('/') == std::string::npos ? aName : std::string();
}

bool FreedesktopTrashLayout::isInside(const std::string& rPath) const
{
    return rPath.find('\0') == std::string::npos && normalizePath(rPath) == rPath
        && isPathWithin(rPath, files());
}

bool FreedesktopTrashLayout::indexKeeps(const TrashEntry& rEntry) const
{
    // A finished item's record is its info file.
    return isPendingTrashEntry(rEntry);
}

// The original's own name, NAME.2, NAME.3, ...: free when neither a record nor an item nor an
// operation has it. The record's name must fit a directory entry.
std::string FreedesktopTrashLayout::place(
    const std::vector<TrashEntry>& rEntries, const std::string& rOriginal) const
{
    std::string aBase = basenameOf(rOriginal);
    aBase.resize(std::min(aBase.size(), std::size_t(NAME_MAX) - std::strlen(RECORD_SUFFIX) - 7));
    for (int n = 1; n <= MAX_SIBLINGS; ++n) {
        std::string aName = n == 1 ? aBase : aBase + "." + std::to_string(n);
        std::string aPlace = joinPath(files(), aName);
        if (!existsAt(m_aInfo, recordName(aName)) && !existsAt(m_aFiles, aName)
            && !trashEntryHolding(rEntries, aPlace, false))
            return aPlace;
    }
    throw io::IOException(pathToString("no free place in the trash for " + rOriginal));
}

std::string FreedesktopTrashLayout::recordText(
    const std::string& rOriginal, std::time_t nTime) const
{
    std::string aStored = rOriginal;
    if (m_eKind != Kind::HOME)
        aStored = m_aTop == "/" ? rOriginal.substr(1) : rOriginal.substr(m_aTop.size() + 1);
    struct tm aTime;
    char aDate[32];
    ::localtime_r(&nTime, &aTime);
    std::strftime(aDate, sizeof aDate, DATE_FORMAT, &aTime);
    return "[Trash Info]\nPath=" + percentEncodePath(aStored) + "\nDeletionDate=" + aDate + "\n";
}

bool FreedesktopTrashLayout::writeRecord(const TrashEntry& rEntry) const
{
    const std::string aName = recordName(nameOf(rEntry.aTrashPath));
    const std::string aPath = joinPath(info(), aName);
    int nFd = ::openat(
        m_aInfo.get(), aName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nFd < 0 && errno == EEXIST)
        return false;
    if (nFd < 0)
        throw io::IOException(
            pathToString(SystemError::fromErrno("make the trash record", aPath).text()));
    std::string aText = recordText(rEntry.aOriginalPath, rEntry.nTime);
    ssize_t nWritten = ::write(nFd, aText.data(), aText.size());
    int nError = nWritten == ssize_t(aText.size()) ? 0 : nWritten < 0 ? errno : ENOSPC;
    if (::close(nFd) != 0 && !nError)
        nError = errno;
    if (nError) {
        ::unlinkat(m_aInfo.get(), aName.c_str(), 0);
        throw io::IOException(
            pathToString(SystemError(nError, "write the trash record", aPath).text()));
    }
    return true;
}

void FreedesktopTrashLayout::completeRecord(const TrashEntry& rEntry) const
{
    std::string aName = nameOf(rEntry.aTrashPath);
    struct stat aItem, aRecord;
    if (aName.empty() || ::fstatat(m_aFiles.get(), aName.c_str(), &aItem, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(aItem.st_mode)
        || ::fstatat(m_aInfo.get(), recordName(aName).c_str(), &aRecord, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    updateSizes(aName,
        std::to_string(diskUsage(m_aFiles.get(), aName.c_str())) + " "
            + std::to_string(aRecord.st_mtime) + " " + percentEncodePath(aName));
}

void FreedesktopTrashLayout::removeRecord(const TrashEntry& rEntry) const
{
    std::string aName = nameOf(rEntry.aTrashPath);
    if (aName.empty())
        return; // a part of an item: the item's record stays
    std::string aText;
    // Only the record of this item goes: one that another program wrote at this name stays.
    if (readRecord(aName, aText) != 0)
        return;
    TrashEntry aRecorded = parseRecord(aText, aName);
    if (!aText.empty()
        && (aRecorded.eState == TrashEntry::State::DAMAGED
            || aRecorded.aOriginalPath != rEntry.aOriginalPath))
        return;
    ::unlinkat(m_aInfo.get(), recordName(aName).c_str(), 0);
    updateSizes(aName, {});
}

// Replaces the folder's line in the cache when it is there; a cache that cannot be read or
// written is left alone (its readers compute what it lacks).
void FreedesktopTrashLayout::updateSizes(const std::string& rName, const std::string& rLine) const
{
    const std::string aSizes = "directorysizes";
    std::string aText, aOut;
    if (BoundedReader::read(directoryFd(), aSizes, aText, MAX_SIZES, BoundedReader::Links::Refuse)
        != 0)
        return;
    const std::string aEncoded = percentEncodePath(rName);
    std::string_view aLine;
    for (LineReader aLines(aText); aLines.next(aLine);) {
        // "SIZE MTIME NAME"
        std::size_t nFirst = aLine.find(' ');
        std::size_t nSecond
            = nFirst == std::string_view::npos ? nFirst : aLine.find(' ', nFirst + 1);
        bool bThisOne = nSecond != std::string_view::npos && aLine.substr(nSecond + 1) == aEncoded;
        if (!aLine.empty() && !bThisOne)
            aOut.append(aLine).append("\n");
    }
    if (!rLine.empty())
        aOut += rLine + "\n";
    replaceFileAt(directoryFd(), aSizes, aOut, 0600);
}

std::string FreedesktopTrashLayout::resolve(const std::string& rStored) const
{
    if (rStored.empty())
        return {};
    std::string aBase = m_eKind == Kind::HOME ? dirnameOf(directory()) : m_aTop;
    std::string aPath = rStored[0] == '/' ? rStored : joinPath(aBase, rStored);
    // Never above where relative places start, never on another volume, never in the trash.
    bool bValid = normalizePath(aPath) == aPath && aPath != "/"
        && (rStored[0] == '/'
                ? m_eKind == Kind::HOME || m_aTop == "/" || isPathWithin(aPath, m_aTop)
                : isPathWithin(aPath, aBase))
        && aPath != directory() && !isPathWithin(aPath, directory());
    return bValid ? aPath : std::string();
}

TrashEntry FreedesktopTrashLayout::parseRecord(
    const std::string& rText, const std::string& rName) const
{
    if (rText.find('\0') != std::string::npos || rName.empty() || rName == "." || rName == "..")
        return damaged();
    std::optional<std::string> aPath, aDate;
    bool bInGroup = false, bFirst = true;
    std::string_view aLine;
    for (LineReader aLines(rText); aLines.next(aLine);) {
        std::string aText = trimmed(aLine);
        if (aText.empty() || aText[0] == '#')
            continue;
        if (aText[0] == '[') {
            // The first group must be this one; keys of later groups are not the record's.
            bInGroup = bFirst && aText == "[Trash Info]";
            if (!bInGroup)
                break;
            bFirst = false;
            continue;
        }
        std::size_t nEqual = aText.find('=');
        if (!bInGroup || nEqual == std::string::npos)
            return damaged();
        std::string aKey = trimmed(std::string_view(aText).substr(0, nEqual));
        std::string aValue = trimmed(std::string_view(aText).substr(nEqual + 1));
        if (aKey == "Path" && !aPath)
            aPath = aValue;
        else if (aKey == "DeletionDate" && !aDate)
            aDate = aValue;
    }
    TrashEntry aEntry;
    std::optional<std::string> aStored = aPath ? percentDecodePath(*aPath) : std::nullopt;
    if (!aStored || !aDate || !parseLocalTime(*aDate, aEntry.nTime))
        return damaged();
    aEntry.aOriginalPath = resolve(*aStored);
    return aEntry.aOriginalPath.empty()
        ? damaged("the record names a place outside where this trash restores to")
        : aEntry;
}

void FreedesktopTrashLayout::readRecords(std::vector<TrashEntry>& rEntries) const
{
    DirectoryReader aReader = readerOf(m_aInfo);
    if (aReader.openError() == ENOENT)
        return;
    std::vector<std::string> aNames;
    const std::string aSuffix = RECORD_SUFFIX;
    while (const dirent* pEntry = aReader.next()) {
        std::string aName = pEntry->d_name;
        if (aName.size() > aSuffix.size() && aName.ends_with(aSuffix))
            aNames.push_back(aName.substr(0, aName.size() - aSuffix.size()));
    }
    // A listing that left records out would hide what the trash holds.
    if (int nError = aReader.openError() ? aReader.openError() : aReader.readError())
        throw io::IOException(
            pathToString(SystemError(nError, "read the trash records in", info()).text()));
    std::sort(aNames.begin(), aNames.end());
    std::vector<TrashEntry> aRecords;
    for (const std::string& rName : aNames)
        addRecord(rName, rEntries, aRecords);
    std::stable_sort(aRecords.begin(), aRecords.end(),
        [](const TrashEntry& a, const TrashEntry& b) { return a.nTime < b.nTime; });
    rEntries.insert(rEntries.end(), aRecords.begin(), aRecords.end());
}

std::vector<TrashEntry> FreedesktopTrashLayout::found(const std::vector<TrashEntry>& rEntries) const
{
    std::vector<std::string> aNamed;
    for (const TrashEntry& rEntry : rEntries)
        aNamed.push_back(rEntry.aTrashPath);
    std::sort(aNamed.begin(), aNamed.end());
    DirectoryReader aReader = readerOf(m_aFiles);
    std::vector<TrashEntry> aOrphans;
    while (const dirent* pEntry = aReader.next()) {
        std::string aPlace = joinPath(files(), pEntry->d_name);
        // Copies still being made are not items.
        if (std::string_view(pEntry->d_name).starts_with(".vona-tmp-")
            || std::binary_search(aNamed.begin(), aNamed.end(), aPlace)
            || existsAt(m_aInfo, recordName(pEntry->d_name)))
            continue;
        TrashEntry aOrphan = damaged("the item has no record");
        aOrphan.aTrashPath = aPlace;
        aOrphans.push_back(std::move(aOrphan));
    }
    if (int nError = aReader.openError() == ENOENT ? 0
            : aReader.openError()                  ? aReader.openError()
                                                   : aReader.readError())
        throw io::IOException(
            pathToString(SystemError(nError, "read the trash folder", files()).text()));
    std::sort(aOrphans.begin(), aOrphans.end(),
        [](const TrashEntry& a, const TrashEntry& b) { return a.aTrashPath < b.aTrashPath; });
    return aOrphans;
}

bool FreedesktopTrashLayout::isRecordFile(const std::string& rPath) const
{
    return dirnameOf(rPath) == info()
        && rPath.size() > info().size() + std::strlen(RECORD_SUFFIX) + 1
        && rPath.ends_with(RECORD_SUFFIX);
}

void FreedesktopTrashLayout::discardRecord(const TrashEntry& rEntry) const
{
    // Only a file of info/ with the name of a record.
    if (isRecordFile(rEntry.aRecord))
        ::unlinkat(m_aInfo.get(), basenameOf(rEntry.aRecord).c_str(), 0);
}

std::string FreedesktopTrashLayout::itemOfRecord(const std::string& rRecord) const
{
    if (!isRecordFile(rRecord))
        return {};
    std::string aName = basenameOf(rRecord);
    return joinPath(files(), aName.substr(0, aName.size() - std::strlen(RECORD_SUFFIX)));
}

void FreedesktopTrashLayout::readRecordsOf(
    const std::string& rTrashPath, std::vector<TrashEntry>& rEntries) const
{
    // The item's own record, or that of the item it is a part of.
    if (!isInside(rTrashPath))
        return;
    std::string aName = rTrashPath.substr(files().size() + 1);
    aName = aName.substr(0, aName.find('/'));
    if (!existsAt(m_aInfo, recordName(aName)))
        return;
    std::vector<TrashEntry> aRecords;
    addRecord(aName, rEntries, aRecords);
    rEntries.insert(rEntries.end(), aRecords.begin(), aRecords.end());
}

void FreedesktopTrashLayout::addRecord(const std::string& rName,
    const std::vector<TrashEntry>& rEntries, std::vector<TrashEntry>& rRecords) const
{
    std::string aPlace = joinPath(files(), rName);
    // An operation under way names its item itself.
    if (std::any_of(rEntries.begin(), rEntries.end(),
            [&](const TrashEntry& r) { return isPendingTrashEntry(r) && r.aTrashPath == aPlace; }))
        return;
    std::string aText;
    TrashEntry aEntry = readRecord(rName, aText) == 0
        ? parseRecord(aText, rName)
        : damaged("the record is not a regular file that can be read");
    // A record without its item is not an item.
    if (!existsAt(m_aFiles, rName)) {
        aEntry = damaged("the record's item is missing");
        aPlace.clear();
    }
    aEntry.aTrashPath = aPlace;
    aEntry.aRecord = recordPath(rName);
    rRecords.push_back(std::move(aEntry));
}

} // namespace com::kel::vona

// Copy into place, then removal of exactly what was copied.
#include "filehelper/CrossDeviceMove.hpp"

#include "CopiedRemoval.hpp"
#include "CopyComparison.hpp"
#include "CopyControl.hpp"
#include "CopyManifest.hpp"
#include "ItemPlace.hpp"
#include "ParentDirectories.hpp"
#include "PathChecks.hpp"
#include "SafeRename.hpp"
#include "TemporaryLock.hpp"
#include "TreeCopy.hpp"
#include <vona/DirectoryReader.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/TreeRemoval.hpp>

#include <vona/Path.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace com::kel::vona::hierarchy {

using namespace filehelper;

// Moves an entry by copying it and then deleting from the source only what the copy recorded. The
// copying step fills the manifest and sets m_bCopied, and the removal step depends on both, so it
// must come second. When a finished copy exists but its manifest is gone, finishRemoval rebuilds
// the manifest by comparing the two sides and then takes the same removal path. Results are errno
// values, with 0 for success.
struct CrossDeviceMove::Manifest {
    CopyManifest aRecord;
};

namespace {

// Bounds the search for a free temporary name when each attempt ends in EEXIST.
constexpr int nCopyNameTries = 16;

// Bytes of file data in the entry, for the progress total.
std::uint64_t dataSize(int nDir, const char* pName)
{
    struct stat aStat;
    // An entry that cannot be examined counts as 0: the sum only feeds the progress total, which
    // CopyControl raises if more bytes arrive.
    if (::fstatat(nDir, pName, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(aStat.st_mode))
        return static_cast<std::uint64_t>(aStat.st_size);
    if (!S_ISDIR(aStat.st_mode))
        return 0;
    DirectoryReader aReader(::openat(nDir, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::uint64_t nSize = 0;
    while (const dirent* pEntry = aReader.next())
        nSize += dataSize(aReader.fd(), pEntry->d_name);
    return nSize;
}

} // namespace

CrossDeviceMove::CrossDeviceMove(std::string aSource, std::string aDestination)
    : m_aSource(std::move(aSource))
    , m_aDestination(std::move(aDestination))
{
}

CrossDeviceMove::~CrossDeviceMove() = default;

void CrossDeviceMove::setProgress(Progress aProgress) { m_aProgress = std::move(aProgress); }

// Keeps the pointer, not the value, so the flag must be non-null and outlive the copying.
void CrossDeviceMove::setAbortFlag(const std::atomic<bool>* pAbort)
{
    setAbortCheck([pAbort] { return pAbort->load(std::memory_order_relaxed); });
}

void CrossDeviceMove::setAbortCheck(std::function<bool()> aAborted)
{
    m_aAborted = std::move(aAborted);
}

vona::Int32 CrossDeviceMove::copy(bool bRecursive)
{
    // Cleared first, so that a failed repeat cannot leave removeSource enabled by an earlier
    // success.
    m_bCopied = false;
    m_aFailedEntry.clear();
    const ItemPlace aSource(m_aSource, m_nSourceFolder);
    const ItemPlace aDestination(m_aDestination, m_nDestinationFolder);
    struct stat aStat;
    if (const int nError = aSource.status(aStat))
        return nError;
    if (S_ISDIR(aStat.st_mode) && !bRecursive)
        return EISDIR;
    struct stat aTaken;
    // An early answer that spares a long copy; the no-replace rename decides again at the end, in
    // case the name is taken meanwhile.
    if (aDestination.status(aTaken) == 0)
        return EEXIST;
    if (S_ISDIR(aStat.st_mode) && wouldNest(m_aDestination, m_aSource))
        return EINVAL;
    ParentDirectories aParents;
    if (const int nError = aDestination.hasFolder() ? 0 : aParents.create(m_aDestination))
        return nError;
    const int nError = copyIntoPlace(bRecursive);
    // Takes back the parent folders created above, so a failed copy does not leave them behind.
    if (nError != 0)
        aParents.rollback();
    m_bCopied = nError == 0;
    return nError;
}

// Builds the copy under a temporary name beside the destination and renames
// it into place only when complete, so the destination name never shows a
// half-made item, not even after a crash. The copy is guarded by a lock
// file until then; what crashed copies and writes left in the folder goes
// first.
int CrossDeviceMove::copyIntoPlace(bool bRecursive)
{
    const FileDescriptor aSourceDir = ItemPlace(m_aSource, m_nSourceFolder).openFolder();
    if (!aSourceDir.valid())
        return errno;
    const FileDescriptor aDestDir = ItemPlace(m_aDestination, m_nDestinationFolder).openFolder();
    if (!aDestDir.valid())
        return errno;
    const std::string aSourceName = basenameOf(m_aSource);
    const std::string aDestName = basenameOf(m_aDestination);
    removeAbandoned(aDestDir.get());
    // Sizing walks the whole source tree, so it is done only when someone listens for progress.
    CopyControl aControl(
        m_aProgress, m_aAborted, m_aProgress ? dataSize(aSourceDir.get(), aSourceName.c_str()) : 0);
    m_pManifest = std::make_unique<Manifest>();
    TreeCopy aCopy(bRecursive, &m_pManifest->aRecord, &aControl);
    TemporaryLock aLock;
    // Starting with EEXIST lets the loop run its first round. A name collision before anything was
    // made leads to another name; once the top entry exists, an EEXIST comes from inside the copy
    // and is final.
    int nError = EEXIST;
    for (int nTry = 0; nTry < nCopyNameTries && nError == EEXIST && !aCopy.madeTop(); ++nTry) {
        nError = aLock.create(aDestDir.get(), aDestName, TemporaryLock::Kind::Copy);
        if (nError == 0)
            nError = aCopy.copyEntry(
                aSourceDir.get(), aSourceName.c_str(), aDestDir.get(), aLock.itemName().c_str());
    }
    if (nError == 0)
        nError = renameNoReplace(
            aDestDir.get(), aLock.itemName().c_str(), aDestDir.get(), aDestName.c_str());
    if (nError != 0) {
        m_aFailedEntry = aCopy.failedEntry();
        // Without a top entry of its own, this copy has nothing to delete, and the temporary name
        // may belong to someone else.
        if (aCopy.madeTop())
            TreeRemoval(true).removeEntry(aDestDir.get(), aLock.itemName().c_str());
        return nError;
    }
    aLock.release();
    // The caller may delete the source next: the new name must be on disk.
    if (::fsync(aDestDir.get()) != 0) {
        // Saved before the cleanup, whose own calls can overwrite errno. The source is still whole
        // here, so dropping the copy loses nothing.
        nError = errno;
        TreeRemoval(true).removeEntry(aDestDir.get(), aDestName.c_str());
    }
    return nError;
}

vona::Int32 CrossDeviceMove::removeSource()
{
    m_aLeftInPlace.clear();
    // Without a completed copy the manifest may be null or partial.
    if (!m_bCopied)
        return EINVAL;
    const FileDescriptor aSourceDir = ItemPlace(m_aSource, m_nSourceFolder).openFolder();
    if (!aSourceDir.valid()) {
        const int nError = errno;
        m_aLeftInPlace.push_back(absolutePath(m_aSource));
        return nError;
    }
    CopiedRemoval aRemoval(m_pManifest->aRecord);
    const int nError = aRemoval.removeEntry(
        aSourceDir.get(), basenameOf(m_aSource).c_str(), absolutePath(m_aSource));
    m_aLeftInPlace = aRemoval.leftInPlace();
    if (nError != 0)
        return nError;
    // A file added to the source after the copy gives no removal error but is listed as left, so
    // the result is ENOTEMPTY.
    return m_aLeftInPlace.empty() ? 0 : ENOTEMPTY;
}

vona::Int32 CrossDeviceMove::finishRemoval()
{
    m_aLeftInPlace.clear();
    const ItemPlace aSource(m_aSource, m_nSourceFolder);
    struct stat aStat;
    // A source that is already gone means an earlier removal finished, which counts as success.
    if (const int nError = aSource.status(aStat))
        return nError == ENOENT ? 0 : nError;
    const FileDescriptor aSourceDir = aSource.openFolder();
    const FileDescriptor aDestDir = ItemPlace(m_aDestination, m_nDestinationFolder).openFolder();
    if (!aSourceDir.valid() || !aDestDir.valid())
        return errno;
    // Only existence matters here: without a copy in place, the call ends before the source is
    // touched.
    if (::fstatat(aDestDir.get(), basenameOf(m_aDestination).c_str(), &aStat, AT_SYMLINK_NOFOLLOW)
        != 0)
        return errno;
    m_pManifest = std::make_unique<Manifest>();
    CopyComparison(m_pManifest->aRecord)
        .compare(aSourceDir.get(), basenameOf(m_aSource).c_str(), aDestDir.get(),
            basenameOf(m_aDestination).c_str());
    // Stands in for a successful copy call. If the comparison recorded nothing, the manifest has
    // no top, the source stays and the result is ENOTEMPTY.
    m_bCopied = true;
    return removeSource();
}

vona::Int32 CrossDeviceMove::removeAbandonedCopies()
{
    const FileDescriptor aDestDir = ItemPlace(m_aDestination, m_nDestinationFolder).openFolder();
    // A missing folder can hold no leftovers, so ENOENT is success.
    if (!aDestDir.valid())
        return errno == ENOENT ? 0 : errno;
    removeAbandoned(aDestDir.get());
    return 0;
}

vona::Int32 CrossDeviceMove::move()
{
    if (const int nError = copy(true))
        return nError;
    // An error from here leaves the finished copy in place, so a nonzero result does not mean that
    // the destination is absent.
    return removeSource();
}

} // namespace com::kel::vona::hierarchy

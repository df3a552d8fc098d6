/* A preloadable library that makes chosen system calls fail, so that tests can
 * see how the client and the provider behave when the file system refuses.
 *
 * Environment (read at every call, so a test may run one process per setting):
 *   VONA_FAULT_PATH      only calls on paths containing this text fail (else all)
 *   VONA_FAULT_PREFIX    only calls on paths beginning with this text fail;
 *                        <fault variable>_PREFIX overrides it for that fault
 *   VONA_FAULT_RENAME    EXDEV or EACCES for rename, renameat, renameat2
 *   VONA_FAULT_WRITE_AFTER  number of bytes that writes to matching files may
 *                        still put down before they fail with ENOSPC (counted
 *                        over the whole process; write, copy_file_range,
 *                        splice and sendfile)
 *   VONA_FAULT_KERNEL_COPY  EXDEV (or another error) for copy_file_range,
 *                        splice and sendfile to matching files: the kernel
 *                        refuses to copy, plain reads and writes must do it
 *   VONA_FAULT_MKDIR     EACCES for mkdir, mkdirat
 *   VONA_FAULT_OPEN      EACCES for opens that create or write
 *   VONA_FAULT_READDIR   EIO for readdir
 *   VONA_FAULT_UNLINK    EBUSY for unlink, unlinkat, rmdir
 *   VONA_FAULT_LOG       file to which each injected fault appends one line
 *   VONA_FAULT_PAUSE_AFTER  number of bytes that writes to matching files may
 *                        put down before the next write pauses: it creates
 *                        the file VONA_FAULT_PAUSE_FILE and waits until that
 *                        file is gone (once per process), so that a test can
 *                        act while the work is surely under way
 *   VONA_FAULT_PAUSE_UNLINK  when set (to anything), the first unlinkat of a
 *                        matching path pauses the same way (once per process),
 *                        before it removes anything
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long long s_nWritten;

static void* next(const char* pName) { return dlsym(RTLD_NEXT, pName); }

static int errorNamed(const char* pVariable)
{
    const char* pValue = getenv(pVariable);
    if (!pValue || !*pValue)
        return 0;
    if (strcmp(pValue, "EXDEV") == 0)
        return EXDEV;
    if (strcmp(pValue, "EACCES") == 0)
        return EACCES;
    if (strcmp(pValue, "EIO") == 0)
        return EIO;
    if (strcmp(pValue, "EBUSY") == 0)
        return EBUSY;
    if (strcmp(pValue, "ENOSPC") == 0)
        return ENOSPC;
    return EPERM;
}

/* The path a descriptor stands for, or "" (AT_FDCWD: the working directory). */
static void pathOfFd(int nFd, char* pOut, size_t nOut)
{
    char aLink[64];
    if (nFd == AT_FDCWD) {
        if (!getcwd(pOut, nOut))
            pOut[0] = 0;
        return;
    }
    snprintf(aLink, sizeof aLink, "/proc/self/fd/%d", nFd);
    ssize_t nLength = readlink(aLink, pOut, nOut - 1);
    pOut[nLength > 0 ? nLength : 0] = 0;
}

static void fullPath(int nDir, const char* pName, char* pOut, size_t nOut)
{
    if (!pName) {
        pOut[0] = 0;
        return;
    }
    if (pName[0] == '/') {
        snprintf(pOut, nOut, "%s", pName);
        return;
    }
    char aDir[PATH_MAX];
    pathOfFd(nDir, aDir, sizeof aDir);
    // A path too long to hold matches nothing, rather than a cut-off prefix.
    if (snprintf(pOut, nOut, "%s/%s", aDir, pName) >= (int)nOut)
        pOut[0] = 0;
}

static int matches(const char* pVariable, const char* pPath)
{
    char aOwnPrefix[128];
    snprintf(aOwnPrefix, sizeof aOwnPrefix, "%s_PREFIX", pVariable);
    const char* pWanted = getenv("VONA_FAULT_PATH");
    const char* pPrefix = getenv(aOwnPrefix);
    if (!pPrefix)
        pPrefix = getenv("VONA_FAULT_PREFIX");
    if (pWanted && *pWanted && !strstr(pPath, pWanted))
        return 0;
    return !pPrefix || strncmp(pPath, pPrefix, strlen(pPrefix)) == 0;
}

static void logFault(const char* pCall, const char* pPath, int nError)
{
    const char* pLog = getenv("VONA_FAULT_LOG");
    if (!pLog || !*pLog)
        return;
    int (*pOpen)(const char*, int, ...) = next("open");
    ssize_t (*pWrite)(int, const void*, size_t) = next("write");
    int nFd = pOpen(pLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (nFd < 0)
        return;
    char aLine[PATH_MAX + 64];
    int nLength = snprintf(aLine, sizeof aLine, "%s %d %s\n", pCall, nError, pPath);
    if (nLength > 0)
        pWrite(nFd, aLine, (size_t)nLength < sizeof aLine ? (size_t)nLength : sizeof aLine - 1);
    close(nFd);
}

/* The error to inject for a call on this path, or 0. */
static int injected(const char* pVariable, const char* pCall, int nDir, const char* pName)
{
    int nError = errorNamed(pVariable);
    if (!nError)
        return 0;
    char aPath[PATH_MAX];
    fullPath(nDir, pName, aPath, sizeof aPath);
    if (!matches(pVariable, aPath))
        return 0;
    logFault(pCall, aPath, nError);
    return nError;
}

#define FAIL_IF(variable, call, dir, name)                                                         \
    do {                                                                                           \
        int nInjected = injected(variable, call, dir, name);                                       \
        if (nInjected) {                                                                           \
            errno = nInjected;                                                                     \
            return -1;                                                                             \
        }                                                                                          \
    } while (0)

int rename(const char* pOld, const char* pNew)
{
    FAIL_IF("VONA_FAULT_RENAME", "rename", AT_FDCWD, pOld);
    return ((int (*)(const char*, const char*))next("rename"))(pOld, pNew);
}

int renameat(int nOldDir, const char* pOld, int nNewDir, const char* pNew)
{
    FAIL_IF("VONA_FAULT_RENAME", "renameat", nOldDir, pOld);
    return ((int (*)(int, const char*, int, const char*))next("renameat"))(
        nOldDir, pOld, nNewDir, pNew);
}

int renameat2(int nOldDir, const char* pOld, int nNewDir, const char* pNew, unsigned int nFlags)
{
    FAIL_IF("VONA_FAULT_RENAME", "renameat2", nOldDir, pOld);
    return ((int (*)(int, const char*, int, const char*, unsigned int))next("renameat2"))(
        nOldDir, pOld, nNewDir, pNew, nFlags);
}

long syscall(long nNumber, ...)
{
    va_list aArgs;
    va_start(aArgs, nNumber);
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(aArgs, long);
    va_end(aArgs);
#ifdef SYS_renameat2
    if (nNumber == SYS_renameat2)
        FAIL_IF("VONA_FAULT_RENAME", "renameat2", (int)a[0], (const char*)a[1]);
#endif
    return ((long (*)(long, ...))next("syscall"))(nNumber, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int mkdir(const char* pPath, mode_t nMode)
{
    FAIL_IF("VONA_FAULT_MKDIR", "mkdir", AT_FDCWD, pPath);
    return ((int (*)(const char*, mode_t))next("mkdir"))(pPath, nMode);
}

int mkdirat(int nDir, const char* pPath, mode_t nMode)
{
    FAIL_IF("VONA_FAULT_MKDIR", "mkdirat", nDir, pPath);
    return ((int (*)(int, const char*, mode_t))next("mkdirat"))(nDir, pPath, nMode);
}

static int writing(int nFlags) { return (nFlags & (O_CREAT | O_WRONLY | O_RDWR | O_TRUNC)) != 0; }

static mode_t modeOf(int nFlags, va_list aArgs)
{
    return (nFlags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(aArgs, int) : 0;
}

#define OPEN_AT(name, dir)                                                                         \
    va_list aArgs;                                                                                 \
    va_start(aArgs, nFlags);                                                                       \
    mode_t nMode = modeOf(nFlags, aArgs);                                                          \
    va_end(aArgs);                                                                                 \
    if (writing(nFlags))                                                                           \
        FAIL_IF("VONA_FAULT_OPEN", name, dir, pPath);

int open(const char* pPath, int nFlags, ...)
{
    OPEN_AT("open", AT_FDCWD);
    return ((int (*)(const char*, int, ...))next("open"))(pPath, nFlags, nMode);
}

int open64(const char* pPath, int nFlags, ...)
{
    OPEN_AT("open64", AT_FDCWD);
    return ((int (*)(const char*, int, ...))next("open64"))(pPath, nFlags, nMode);
}

int openat(int nDir, const char* pPath, int nFlags, ...)
{
    OPEN_AT("openat", nDir);
    return ((int (*)(int, const char*, int, ...))next("openat"))(nDir, pPath, nFlags, nMode);
}

int openat64(int nDir, const char* pPath, int nFlags, ...)
{
    OPEN_AT("openat64", nDir);
    return ((int (*)(int, const char*, int, ...))next("openat64"))(nDir, pPath, nFlags, nMode);
}

int creat(const char* pPath, mode_t nMode)
{
    FAIL_IF("VONA_FAULT_OPEN", "creat", AT_FDCWD, pPath);
    return ((int (*)(const char*, mode_t))next("creat"))(pPath, nMode);
}

static struct dirent* failedReaddir(DIR* pDir)
{
    int nError = errorNamed("VONA_FAULT_READDIR");
    if (!nError)
        return NULL;
    char aPath[PATH_MAX];
    pathOfFd(dirfd(pDir), aPath, sizeof aPath);
    if (!matches("VONA_FAULT_READDIR", aPath))
        return NULL;
    logFault("readdir", aPath, nError);
    errno = nError;
    return (struct dirent*)-1;
}

struct dirent* readdir(DIR* pDir)
{
    struct dirent* pFailed = failedReaddir(pDir);
    if (pFailed)
        return NULL;
    return ((struct dirent * (*)(DIR*)) next("readdir"))(pDir);
}

struct dirent64* readdir64(DIR* pDir)
{
    struct dirent* pFailed = failedReaddir(pDir);
    if (pFailed)
        return NULL;
    return ((struct dirent64 * (*)(DIR*)) next("readdir64"))(pDir);
}

int unlink(const char* pPath)
{
    FAIL_IF("VONA_FAULT_UNLINK", "unlink", AT_FDCWD, pPath);
    return ((int (*)(const char*))next("unlink"))(pPath);
}

static void pauseUntilTheFileGoes(const char* pFile);

/* Pauses the first unlinkat of a path that VONA_FAULT_PAUSE_UNLINK matches. */
static void pauseUnlinkIfDue(int nDir, const char* pName)
{
    static int s_bPaused;
    const char* pWanted = getenv("VONA_FAULT_PAUSE_UNLINK");
    const char* pFile = getenv("VONA_FAULT_PAUSE_FILE");
    if (s_bPaused || !pWanted || !*pWanted || !pFile || !*pFile)
        return;
    char aPath[PATH_MAX];
    fullPath(nDir, pName, aPath, sizeof aPath);
    if (!matches("VONA_FAULT_PAUSE_UNLINK", aPath))
        return;
    s_bPaused = 1;
    pauseUntilTheFileGoes(pFile);
}

int unlinkat(int nDir, const char* pPath, int nFlags)
{
    FAIL_IF("VONA_FAULT_UNLINK", "unlinkat", nDir, pPath);
    pauseUnlinkIfDue(nDir, pPath);
    return ((int (*)(int, const char*, int))next("unlinkat"))(nDir, pPath, nFlags);
}

int rmdir(const char* pPath)
{
    FAIL_IF("VONA_FAULT_UNLINK", "rmdir", AT_FDCWD, pPath);
    return ((int (*)(const char*))next("rmdir"))(pPath);
}

static long long s_nPausedAfter = -1;

/* Pauses the first write to a matching file past VONA_FAULT_PAUSE_AFTER bytes. */
static void pauseIfDue(int nFd, size_t nBytes)
{
    const char* pAfter = getenv("VONA_FAULT_PAUSE_AFTER");
    const char* pFile = getenv("VONA_FAULT_PAUSE_FILE");
    if (!pAfter || !*pAfter || !pFile || !*pFile || nFd <= STDERR_FILENO || s_nPausedAfter >= 0)
        return;
    char aPath[PATH_MAX];
    pathOfFd(nFd, aPath, sizeof aPath);
    if (!matches("VONA_FAULT_PAUSE_AFTER", aPath))
        return;
    static long long s_nSeen;
    s_nSeen += (long long)nBytes;
    if (s_nSeen <= atoll(pAfter))
        return;
    s_nPausedAfter = s_nSeen;
    pauseUntilTheFileGoes(pFile);
}

/* Makes the pause file and waits until the test removes it. */
static void pauseUntilTheFileGoes(const char* pFile)
{
    int (*pOpen)(const char*, int, ...) = next("open");
    close(pOpen(pFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    struct stat aStat;
    const struct timespec aNap = { 0, 1000000 };
    while (stat(pFile, &aStat) == 0)
        nanosleep(&aNap, NULL);
}

/* How many of nBytes a write to nFd may still put down before ENOSPC; -1: no limit. */
static long long writeAllowance(int nFd, size_t nBytes)
{
    const char* pLimit = getenv("VONA_FAULT_WRITE_AFTER");
    if (!pLimit || !*pLimit || nFd <= STDERR_FILENO)
        return -1;
    char aPath[PATH_MAX];
    pathOfFd(nFd, aPath, sizeof aPath);
    if (!matches("VONA_FAULT_WRITE_AFTER", aPath))
        return -1;
    long long nLeft = atoll(pLimit) - s_nWritten;
    if (nLeft <= 0) {
        logFault("write", aPath, ENOSPC);
        return 0;
    }
    return (long long)nBytes < nLeft ? (long long)nBytes : nLeft;
}

/* Writes and the kernel's own copies (copy_file_range, splice, sendfile) meet
 * the same pause and the same allowance. */
#define ALLOWED_COPY(out, bytes, call)                                                             \
    pauseIfDue(out, bytes);                                                                        \
    long long nAllowed = writeAllowance(out, bytes);                                               \
    if (nAllowed == 0 && bytes > 0) {                                                              \
        errno = ENOSPC;                                                                            \
        return -1;                                                                                 \
    }                                                                                              \
    if (nAllowed > 0)                                                                              \
        bytes = (size_t)nAllowed;                                                                  \
    ssize_t nCopied = call;                                                                        \
    if (nAllowed >= 0 && nCopied > 0)                                                              \
        s_nWritten += nCopied;                                                                     \
    return nCopied

/* The error that the kernel's copy to nOut is to refuse with, or 0. */
static int refusedCopy(const char* pCall, int nOut)
{
    int nError = errorNamed("VONA_FAULT_KERNEL_COPY");
    if (!nError)
        return 0;
    char aPath[PATH_MAX];
    pathOfFd(nOut, aPath, sizeof aPath);
    if (!matches("VONA_FAULT_KERNEL_COPY", aPath))
        return 0;
    logFault(pCall, aPath, nError);
    return nError;
}

#define REFUSE_IF_ASKED(call, out)                                                                 \
    do {                                                                                           \
        int nRefused = refusedCopy(call, out);                                                     \
        if (nRefused) {                                                                            \
            errno = nRefused;                                                                      \
            return -1;                                                                             \
        }                                                                                          \
    } while (0)

ssize_t write(int nFd, const void* pData, size_t nBytes)
{
    ALLOWED_COPY(
        nFd, nBytes, ((ssize_t(*)(int, const void*, size_t))next("write"))(nFd, pData, nBytes));
}

ssize_t copy_file_range(
    int nIn, off_t* pInOffset, int nOut, off_t* pOutOffset, size_t nBytes, unsigned int nFlags)
{
    REFUSE_IF_ASKED("copy_file_range", nOut);
    ALLOWED_COPY(nOut, nBytes,
        ((ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned int))next("copy_file_range"))(
            nIn, pInOffset, nOut, pOutOffset, nBytes, nFlags));
}

ssize_t splice(
    int nIn, loff_t* pInOffset, int nOut, loff_t* pOutOffset, size_t nBytes, unsigned int nFlags)
{
    REFUSE_IF_ASKED("splice", nOut);
    ALLOWED_COPY(nOut, nBytes,
        ((ssize_t(*)(int, loff_t*, int, loff_t*, size_t, unsigned int))next("splice"))(
            nIn, pInOffset, nOut, pOutOffset, nBytes, nFlags));
}

ssize_t sendfile(int nOut, int nIn, off_t* pOffset, size_t nBytes)
{
    REFUSE_IF_ASKED("sendfile", nOut);
    ALLOWED_COPY(nOut, nBytes,
        ((ssize_t(*)(int, int, off_t*, size_t))next("sendfile"))(nOut, nIn, pOffset, nBytes));
}

ssize_t sendfile64(int nOut, int nIn, off64_t* pOffset, size_t nBytes)
{
    REFUSE_IF_ASKED("sendfile64", nOut);
    ALLOWED_COPY(nOut, nBytes,
        ((ssize_t(*)(int, int, off64_t*, size_t))next("sendfile64"))(nOut, nIn, pOffset, nBytes));
}

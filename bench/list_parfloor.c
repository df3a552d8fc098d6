/* The least a long listing can cost on several threads: the directory read
 * once with getdents64, then one status per entry relative to its descriptor,
 * the entries shared out among THREADS threads in chunks. Nothing is
 * formatted: it prints the number of entries and the sum of their sizes. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

enum { CHUNK = 256 };

static int s_nDir;
static const char** s_pNames;
static size_t s_nNames;
static atomic_size_t s_nNext;

static int isDotOrDotDot(const char* pName)
{
    return pName[0] == '.' && (pName[1] == '\0' || (pName[1] == '.' && pName[2] == '\0'));
}

static void* statChunks(void* pTotal)
{
    long long nTotal = 0;
    for (;;) {
        size_t nFrom = atomic_fetch_add(&s_nNext, CHUNK);
        if (nFrom >= s_nNames)
            break;
        size_t nTo = nFrom + CHUNK < s_nNames ? nFrom + CHUNK : s_nNames;
        for (size_t i = nFrom; i < nTo; ++i) {
            struct stat aStat;
            if (fstatat(s_nDir, s_pNames[i], &aStat, AT_SYMLINK_NOFOLLOW) == 0)
                nTotal += aStat.st_size;
        }
    }
    *(long long*)pTotal = nTotal;
    return NULL;
}

/* Every entry's name, pointing into one growing buffer of raw records. */
static int readNames(void)
{
    size_t nCapacity = 1 << 20, nUsed = 0;
    char* pBuffer = malloc(nCapacity);
    long nRead;
    while (pBuffer
        && (nRead = syscall(SYS_getdents64, s_nDir, pBuffer + nUsed, nCapacity - nUsed)) > 0) {
        nUsed += (size_t)nRead;
        if (nCapacity - nUsed < (1 << 16))
            pBuffer = realloc(pBuffer, nCapacity *= 2);
    }
    if (!pBuffer || nRead < 0)
        return -1;
    size_t nNamesCapacity = 1024;
    s_pNames = malloc(nNamesCapacity * sizeof *s_pNames);
    for (size_t nAt = 0; nAt < nUsed;) {
        struct linux_dirent64* pEntry = (struct linux_dirent64*)(pBuffer + nAt);
        nAt += pEntry->d_reclen;
        if (isDotOrDotDot(pEntry->d_name))
            continue;
        if (s_nNames == nNamesCapacity)
            s_pNames = realloc(s_pNames, (nNamesCapacity *= 2) * sizeof *s_pNames);
        s_pNames[s_nNames++] = pEntry->d_name;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: %s THREADS DIRECTORY\n", argv[0]);
        return 2;
    }
    int nThreads = atoi(argv[1]);
    s_nDir = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s_nDir < 0 || readNames() != 0) {
        perror(argv[2]);
        return 1;
    }
    pthread_t* pThreads = calloc((size_t)nThreads, sizeof *pThreads);
    long long* pTotals = calloc((size_t)nThreads, sizeof *pTotals);
    for (int i = 1; i < nThreads; ++i)
        pthread_create(&pThreads[i], NULL, statChunks, &pTotals[i]);
    statChunks(&pTotals[0]);
    long long nTotal = pTotals[0];
    for (int i = 1; i < nThreads; ++i) {
        pthread_join(pThreads[i], NULL);
        nTotal += pTotals[i];
    }
    printf("%zu entries, %lld bytes\n", s_nNames, nTotal);
    return 0;
}

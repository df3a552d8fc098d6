/* The least a long listing can cost: one directory descriptor, getdents64, a
 * status relative to it per entry, one line of name, mode, size and mtime. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The layout in which the kernel writes getdents64 records: d_reclen is the length of the whole
   record, name and padding included, and so the distance to the next one. */
struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static int isDotOrDotDot(const char* pName)
{
    /* The tests stop at the first mismatch, so a one-character name is never read past its
       terminator; ".a" and "..." give 0. */
    return pName[0] == '.' && (pName[1] == '\0' || (pName[1] == '.' && pName[2] == '\0'));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    int nDir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nDir < 0) {
        perror(argv[1]);
        return 1;
    }
    static char aBuffer[1 << 16];
    long nRead;
    while ((nRead = syscall(SYS_getdents64, nDir, aBuffer, sizeof aBuffer)) > 0) {
        for (long nAt = 0; nAt < nRead;) {
            struct linux_dirent64* pEntry = (struct linux_dirent64*)(aBuffer + nAt);
            /* Advanced before the skip below, or a skipped entry would be read again forever. */
            nAt += pEntry->d_reclen;
            struct stat aStat;
            /* An entry whose status cannot be read, such as one deleted meanwhile, is left out;
               NOFOLLOW reports a link itself, not its target. */
            if (isDotOrDotDot(pEntry->d_name)
                || fstatat(nDir, pEntry->d_name, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            printf("%s %o %lld %lld\n", pEntry->d_name, (unsigned)aStat.st_mode,
                (long long)aStat.st_size, (long long)aStat.st_mtim.tv_sec);
        }
    }
    if (nRead < 0) {
        perror(argv[1]);
        return 1;
    }
    close(nDir);
    return 0;
}

// Failed system calls as people read them.
#include <gtest/gtest.h>

#include <vona/SystemError.hpp>

#include <cerrno>

using namespace com::kel::vona;

namespace {

// Checks the line a SystemError builds from an errno value, a phrase for the work and an optional
// path, and also the separate functions that word a cause and quote a path. Tables pair each input
// with its exact text, so a change of wording, case or quoting fails here. No real system call has
// to fail for this; the error codes are given by hand.
TEST(SystemErrorTest, TheLineNamesTheWorkThePathOnceAndTheCauseInWords)
{
    const std::pair<SystemError, std::string> aCases[] = {
        { SystemError(EACCES, "remove", "/a/b"), "cannot remove '/a/b': permission denied" },
        { SystemError(ENOSPC, "write the trash record", "/t/info/x"),
            "cannot write the trash record '/t/info/x': no space left on device" },
        { SystemError(EEXIST, "move", "/a").withSecondPath("into", "/b"),
            "cannot move '/a' into '/b': file exists" },
        { SystemError(ENOENT, "resolve", "tmp/x").withCause("the working folder no longer exists"),
            "cannot resolve 'tmp/x': the working folder no longer exists" },
        { SystemError(EIO, "read the settings"), "cannot read the settings: input/output error" },
    };
    for (const auto& [rError, rLine] : aCases)
        EXPECT_EQ(rError.text(), rLine);
}

TEST(SystemErrorTest, CausesAreTheSystemsWordsNeverANumber)
{
    for (int nError : { EACCES, ENOSPC, ENOENT, EXDEV, ENOTEMPTY, EROFS, ELOOP, EIO }) {
        const std::string aCause = systemErrorText(nError);
        EXPECT_FALSE(aCause.empty());
        // The cause comes after a colon within a line, so it starts with a small letter, unlike
        // the C library's "Permission denied".
        EXPECT_TRUE(aCause[0] >= 'a' && aCause[0] <= 'z') << aCause;
        EXPECT_EQ(aCause.find_first_of("0123456789"), std::string::npos) << aCause;
    }
    EXPECT_EQ(systemErrorText(EACCES), "permission denied");
    EXPECT_EQ(systemErrorText(ENOSPC), "no space left on device");
}

TEST(SystemErrorTest, PathsThatCouldForgeALineAreEscaped)
{
    // A blank or a backslash stays literal between plain quotes; a line break, tab, escape
    // character or single quote switches to the $'...' form.
    const std::pair<std::string, std::string> aCases[] = {
        { "/a b", "'/a b'" },
        { "/a\nb", "$'/a\\nb'" },
        { "/it's", "$'/it\\'s'" },
        { std::string("/t\tx\x1b", 5), "$'/t\\tx\\033'" },
        { "/back\\slash", "'/back\\slash'" },
    };
    for (const auto& [rPath, rShown] : aCases)
        EXPECT_EQ(quotedPath(rPath), rShown) << rPath;
}

TEST(SystemErrorTest, TheErrorOfTheMomentIsTaken)
{
    // Set directly before fromErrno, since a library call in between could change errno.
    errno = EROFS;
    const SystemError aError = SystemError::fromErrno("make", "/m");
    EXPECT_EQ(aError.code(), EROFS);
    EXPECT_EQ(aError.cause(), "read-only file system");
    EXPECT_EQ(aError.path(), "/m");
}

} // namespace

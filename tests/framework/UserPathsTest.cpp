// The one home rule and the desktop's base folders.
#include <gtest/gtest.h>

#include "support/SavedEnvironment.hpp"

#include <vona/UserPaths.hpp>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace com::kel::vona;
using com::kel::vona::test::SavedEnvironment;

namespace {

// A uid that has no entry in the accounts, as in a container run with --user.
constexpr uid_t UNLISTED_USER = 54321;

// The variables the tests below set. The fixture saves and clears exactly these, so a test that
// sets another one must add it here.
const char* const VARIABLES[]
    = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR", "TMPDIR" };

// Gives each test an environment in which the listed variables are cleared, so that the results
// depend on what the test sets and on the account, not on the caller's desktop.
class UserPathsTest : public testing::Test {
protected:
    // The member is built before the body runs, so it sees the caller's values before they are
    // cleared.
    UserPathsTest()
        : m_aSaved(std::vector<std::string>(std::begin(VARIABLES), std::end(VARIABLES)))
    {
        for (const char* pName : VARIABLES)
            SavedEnvironment::set(pName, nullptr);
    }

    // The home folder of the account this process runs as.
    static std::optional<std::string> accountHome()
    {
        // Asks the account database, not HOME, and drops a folder that is not absolute. The text
        // is copied, because getpwuid returns storage that a later call may overwrite.
        const passwd* pEntry = ::getpwuid(::geteuid());
        return pEntry && pEntry->pw_dir[0] == '/' ? std::optional<std::string>(pEntry->pw_dir)
                                                  : std::nullopt;
    }

    // What fAsk answers in a child process that runs as a uid without an account; nothing where
    // this process may not change its uid.
    static std::optional<std::string> asUnlistedUser(const std::function<std::string()>& fAsk)
    {
        int aPipe[2];
        // The pipe comes last, so that the earlier refusals leave no descriptors open. Root is
        // needed to take on another uid.
        if (::getpwuid(UNLISTED_USER) || ::geteuid() != 0 || ::pipe(aPipe) != 0)
            return std::nullopt;
        // A child does the asking, since giving up all three uids cannot be undone and the
        // remaining tests need the old one.
        const pid_t nChild = ::fork();
        if (nChild == 0) {
            ::close(aPipe[0]);
            // The child leaves by _exit on each path, so it neither goes on with the test run nor
            // flushes output buffers copied from the parent.
            if (::setresuid(UNLISTED_USER, UNLISTED_USER, UNLISTED_USER) != 0)
                ::_exit(2);
            const std::string aAnswer = fAsk();
            const bool bWritten
                = ::write(aPipe[1], aAnswer.data(), aAnswer.size()) == ssize_t(aAnswer.size());
            ::_exit(bWritten ? 0 : 1);
        }
        ::close(aPipe[1]);
        std::string aAnswer;
        char aBuffer[512];
        // Ends when the last write end closes, which is why the parent closes its own first.
        // Reading comes before waitpid, so a child with a long answer cannot block on a full pipe
        // while the parent waits for it.
        for (ssize_t n; (n = ::read(aPipe[0], aBuffer, sizeof aBuffer)) > 0;)
            aAnswer.append(aBuffer, std::size_t(n));
        ::close(aPipe[0]);
        int nStatus = 0;
        ::waitpid(nChild, &nStatus, 0);
        // A child that was killed, could not change its uid (2) or could not write its answer
        // whole (1) counts as no answer.
        if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
            return std::nullopt;
        return aAnswer;
    }

private:
    SavedEnvironment m_aSaved;
};

TEST_F(UserPathsTest, AnAbsoluteHomeCountsAndARelativeOneIsIgnored)
{
    SavedEnvironment::set("HOME", "/somewhere/else");
    EXPECT_EQ(UserPaths::home(), "/somewhere/else");
    // None of these starts with a slash, and "~" is not expanded, so each falls back to the
    // account's folder.
    for (const char* pHome : { "relative/home", "", "~" }) {
        SavedEnvironment::set("HOME", pHome);
        EXPECT_EQ(UserPaths::home(), accountHome()) << pHome;
    }
}

TEST_F(UserPathsTest, TheBaseFoldersFollowHomeUnlessSetAbsolutely)
{
    SavedEnvironment::set("HOME", "/h");
    EXPECT_EQ(UserPaths::configHome(), "/h/.config");
    EXPECT_EQ(UserPaths::dataHome(), "/h/.local/share");
    SavedEnvironment::set("XDG_CONFIG_HOME", "/c");
    // A relative value counts as unset: the result is again HOME plus .local/share.
    SavedEnvironment::set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(UserPaths::configHome(), "/c");
    EXPECT_EQ(UserPaths::dataHome(), "/h/.local/share");
    // Joining must not double the slash, so "/" gives "/.local/share" and not "//.local/share".
    SavedEnvironment::set("HOME", "/");
    EXPECT_EQ(UserPaths::dataHome(), "/.local/share");
}

TEST_F(UserPathsTest, DataFoldersKeepTheirOrderAndDropRelativeEntries)
{
    EXPECT_EQ(
        UserPaths::dataDirs(), (std::vector<std::string> { "/usr/local/share", "/usr/share" }));
    // Splits into "/b", "", "rel", "/a/" and "". The empty and relative parts go, and "/a/" keeps
    // its final slash.
    SavedEnvironment::set("XDG_DATA_DIRS", "/b::rel:/a/:");
    EXPECT_EQ(UserPaths::dataDirs(), (std::vector<std::string> { "/b", "/a/" }));
    // With no entry left the defaults apply, as if the variable were unset.
    SavedEnvironment::set("XDG_DATA_DIRS", "rel:other");
    EXPECT_EQ(
        UserPaths::dataDirs(), (std::vector<std::string> { "/usr/local/share", "/usr/share" }));
}

TEST_F(UserPathsTest, RuntimeAndTemporaryFoldersAreTakenOnlyWhenAbsolute)
{
    EXPECT_EQ(UserPaths::runtimeDir(), std::nullopt);
    EXPECT_EQ(UserPaths::temporaryDir(), "/tmp");
    SavedEnvironment::set("XDG_RUNTIME_DIR", "run/user");
    SavedEnvironment::set("TMPDIR", "tmp");
    EXPECT_EQ(UserPaths::runtimeDir(), std::nullopt);
    EXPECT_EQ(UserPaths::temporaryDir(), "/tmp");
    SavedEnvironment::set("XDG_RUNTIME_DIR", "/run/user/7");
    SavedEnvironment::set("TMPDIR", "/var/tmp");
    EXPECT_EQ(UserPaths::runtimeDir(), "/run/user/7");
    EXPECT_EQ(UserPaths::temporaryDir(), "/var/tmp");
}

TEST_F(UserPathsTest, AUserWithoutAnAccountLivesInHome)
{
    SavedEnvironment::set("HOME", "/container/home");
    // The forked child inherits HOME as set above; value_or turns a missing home into text that
    // can go through the pipe.
    const auto aHome = asUnlistedUser([] { return UserPaths::home().value_or("(none)"); });
    if (!aHome)
        GTEST_SKIP() << "cannot run as a uid without an account here";
    EXPECT_EQ(*aHome, "/container/home");
}

TEST_F(UserPathsTest, NoHomeAtAllIsSaidInWords)
{
    // HOME is still cleared by the fixture. Both calls run in the child, so the uid in the message
    // is UNLISTED_USER.
    const auto aAnswer = asUnlistedUser(
        [] { return UserPaths::home() ? std::string("found") : UserPaths::missingHome(); });
    if (!aAnswer)
        GTEST_SKIP() << "cannot run as a uid without an account here";
    EXPECT_EQ(*aAnswer, "HOME is not set and user 54321 has no account with a home folder");
}

} // namespace

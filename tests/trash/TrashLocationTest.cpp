// The one rule for the trash's place and the checks before anything goes there.
#include "support/FakeConfiguration.hpp"
#include "support/FakeServiceManager.hpp"
#include "support/TempTree.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashLocation.hpp>
#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

// Drives TrashLocation in two stages: locate turns the setting and the home folder into a path,
// and prepare checks a path on disk and makes the directory where it is missing. The first two
// tests feed locate through settings, which puts a value into a fake configuration behind a fake
// service manager. The last test lays out directories in m_aTree and hands paths to prepare.
// Failures are read through refusal, where an empty string means accepted. Cases with another
// owner need a process that may chown to 65534.
class TrashLocationTest : public ::testing::Test {
protected:
    // A service manager whose settings hold rValue for "Directories"/"Trash-Dir"; a key without
    // a value for nullptr.
    Reference<lang::XMultiServiceFactory> settings(const char16_t* pValue)
    {
        // The explicit String picks the overload below; pValue passed as it is would call this one
        // again without end. Only nullptr becomes nullopt.
        return pValue ? settings(String(pValue)) : settings(std::nullopt);
    }
    Reference<lang::XMultiServiceFactory> settings(const std::optional<String>& rValue)
    {
        Reference<FakeConfiguration> xConfiguration = new FakeConfiguration;
        // The folder that "$(tmp)" has to turn into: the test expects "/tmp/fsys-trash".
        xConfiguration->m_aTmp = u"/tmp";
        Reference<registry::XRegistryKey> xKey
            = xConfiguration->m_xRoot->createKey(u"Directories")->createKey(u"Trash-Dir");
        // The key is created either way, so without a value locate meets a key that is there but
        // holds nothing.
        if (rValue)
            xKey->setStringValue(*rValue);
        Reference<FakeServiceManager> xServices = new FakeServiceManager;
        xServices->offer(u"com.kel.vona.config.SpecialConfigManager",
            Reference<lang::XInterface>(
                Reference<registry::XSimpleRegistry>(xConfiguration.get())));
        return Reference<lang::XMultiServiceFactory>(xServices.get());
    }
    // Returns the message of an IOException in UTF-8, or "" when the call comes back. Other
    // exceptions pass through and fail the test.
    static std::string refusal(const std::function<void()>& rCall)
    {
        try {
            rCall();
        } catch (const io::IOException& rError) {
            return toUtf8(rError.Message);
        }
        return "";
    }

    TempTree m_aTree;
};

TEST_F(TrashLocationTest, OnlyAnAbsoluteConfiguredPlaceIsTaken)
{
    // Without a service manager the trash goes into the home folder under a dotted name; a
    // configured place gets "fsys-trash" appended instead.
    EXPECT_EQ(TrashLocation::locate({}, "/home/u"), "/home/u/.qv-fsys-trash");
    EXPECT_EQ(TrashLocation::locate(settings(u"/srv//bin/"), "/home/u"), "/srv/bin/fsys-trash");
    EXPECT_EQ(TrashLocation::locate(settings(u"$(tmp)"), "/home/u"), "/tmp/fsys-trash");
    // A configured place that is not absolute is refused, with no fall back to the home folder.
    // The cast is needed because a bare nullptr has a type of its own, and the list's element type
    // could not be deduced.
    for (const char16_t* pValue :
        { u"", u"reltrash", u"./x", static_cast<const char16_t*>(nullptr) }) {
        SCOPED_TRACE(pValue ? toUtf8(pValue) : "no value");
        EXPECT_EQ(refusal([&] { TrashLocation::locate(settings(pValue), "/home/u"); }),
            TrashLocation::NOT_ABSOLUTE);
    }
}

TEST_F(TrashLocationTest, AnInsaneConfiguredPlaceIsRefusedWithOneShortLine)
{
    const String aLong = u"/srv/" + String(5000, u'x');
    // The zero is added as a character of its own, since a literal read through a pointer would
    // end at it. The string has 8 characters.
    const String aWithNul = String(u"/srv/a") + char16_t(0) + u"b";
    // "/srv/../proc/1" resolves to "/proc/1", so the check has to judge the path after ".." is
    // worked out, not its first letters.
    const std::pair<String, const char*> aCases[] = {
        { aLong, TrashLocation::TOO_LONG },
        { aWithNul, TrashLocation::HOLDS_NUL },
        { u"/proc/self/cwd", TrashLocation::KERNEL_FILES },
        { u"/sys/kernel", TrashLocation::KERNEL_FILES },
        { u"/srv/../proc/1", TrashLocation::KERNEL_FILES },
    };
    for (const auto& [rValue, pRefusal] : aCases) {
        SCOPED_TRACE(pRefusal);
        // Clang 14 lets no lambda capture a structured binding.
        const String& rConfigured = rValue;
        EXPECT_EQ(
            refusal([&] { TrashLocation::locate(settings(rConfigured), "/home/u"); }), pRefusal);
    }
    EXPECT_EQ(TrashLocation::locate(settings(u"/srv/procs"), "/home/u"), "/srv/procs/fsys-trash");
}

TEST_F(TrashLocationTest, TheTrashIsThisUsersOwnPrivateDirectory)
{
    // Mode 01777 is that of /tmp: everyone may write, but the sticky bit keeps users from renaming
    // or removing each other's entries. A new trash is accepted below it, but not below aOpen,
    // which lacks the bit.
    std::string aShared = m_aTree.makeDir("shared");
    ::chmod(aShared.c_str(), 01777);
    std::string aTheirs = m_aTree.makeDir("theirs");
    ::chown(aTheirs.c_str(), 65534, 65534);
    std::string aOpen = m_aTree.makeDir("open");
    ::chmod(aOpen.c_str(), 0777);
    std::string aRoots = m_aTree.makeDir("shared/roots");
    // aSetUp puts something at aTrash before prepare runs. Where it does nothing and the case is
    // accepted, prepare has to make the missing folders too, such as "new" above "new/fsys-trash".
    // Set-ups that need exact mode bits call chmod after mkdir, because the umask takes bits away
    // from mkdir's mode.
    struct Case {
        const char* pName;
        std::function<void(const std::string&)> aSetUp;
        std::string aTrash;
        const char* pRefusal; // empty: accepted
    } const aCases[] = {
        { "new", [](const std::string&) {}, m_aTree.path("new/fsys-trash"), "" },
        { "new-in-shared", [](const std::string&) {}, aShared + "/mine/fsys-trash", "" },
        { "link-in-shared",
            [&](const std::string& rTrash) {
                ::symlink(aTheirs.c_str(), rTrash.c_str());
                ::lchown(rTrash.c_str(), 65534, 65534);
            },
            aShared + "/fsys-trash", "is not a directory (or is a link)" },
        { "theirs-in-shared",
            [](const std::string& rTrash) {
                ::mkdir(rTrash.c_str(), 0700);
                ::chown(rTrash.c_str(), 65534, 65534);
            },
            aShared + "/other", "is not owned by this user" },
        { "in a folder everyone can write to", [](const std::string&) {}, aOpen + "/fsys-trash",
            "which other users can change" },
        { "in a folder of another user", [](const std::string&) {}, aTheirs + "/fsys-trash",
            "which other users can change" },
        { "below the administrator's folder in a shared folder", [](const std::string&) {},
            aRoots + "/fsys-trash", "" },
        { "link", [&](const std::string& rTrash) { ::symlink(aTheirs.c_str(), rTrash.c_str()); },
            m_aTree.path("link"), "is not a directory (or is a link)" },
        { "file", [](const std::string& rTrash) { ::close(::creat(rTrash.c_str(), 0600)); },
            m_aTree.path("file"), "is not a directory (or is a link)" },
        { "readable by others, as other programs make it",
            [](const std::string& rTrash) {
                ::mkdir(rTrash.c_str(), 0755);
                ::chmod(rTrash.c_str(), 0755);
            },
            m_aTree.path("readable"), "" },
        { "writable by the group",
            [](const std::string& rTrash) {
                ::mkdir(rTrash.c_str(), 0775);
                ::chmod(rTrash.c_str(), 0775);
            },
            m_aTree.path("group"), TrashLocation::OPEN_TO_OTHERS },
        { "writable by everyone",
            [](const std::string& rTrash) {
                ::mkdir(rTrash.c_str(), 0777);
                ::chmod(rTrash.c_str(), 0777);
            },
            m_aTree.path("everyone"), TrashLocation::OPEN_TO_OTHERS },
        { "not-owned",
            [](const std::string& rTrash) {
                ::mkdir(rTrash.c_str(), 0700);
                ::chown(rTrash.c_str(), 65534, 65534);
            },
            m_aTree.path("notowned"), "is not owned by this user" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        rCase.aSetUp(rCase.aTrash);
        struct stat aBefore;
        // lstat looks at a link itself, not its target. It has to run between the set-up and
        // prepare to catch the old mode, and aBefore is filled only where bExisted is true.
        bool bExisted = ::lstat(rCase.aTrash.c_str(), &aBefore) == 0;
        std::string aRefusal = refusal([&] { TrashLocation::prepare(rCase.aTrash); });
        if (!*rCase.pRefusal) {
            EXPECT_EQ(aRefusal, "");
            // A new trash is private; an existing one keeps its mode.
            EXPECT_EQ(
                lstatOf(rCase.aTrash).st_mode & 07777, bExisted ? aBefore.st_mode & 07777 : 0700u);
        } else {
            // Part of the message is enough. Had prepare accepted the path, aRefusal would be
            // empty, the search would find nothing and the case would fail.
            EXPECT_NE(aRefusal.find(rCase.pRefusal), std::string::npos) << aRefusal;
        }
    }
    // prepare refuses a relative path by itself, whatever locate has checked; the wording is left
    // open.
    EXPECT_NE(refusal([] { TrashLocation::prepare("relative/trash"); }), "");
}

} // namespace
} // namespace com::kel::vona::test

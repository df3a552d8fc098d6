// The configuration manager: reading and writing sections and keys, hostile files, substitution.
#include "support/TempTree.hpp"

#include <com/kel/vona/config.hpp>
#include <vona/Security.hpp>
#include <vona/ServiceManager.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace com::kel::vona;

namespace {

// Puts text into the settings file below XDG_CONFIG_HOME, creates the configuration manager and
// works on it through its root key. The file is read on creation, so a test must write it before
// create(), and a refused file throws from there. Changes reach the file on close(), and a second
// manager is created to check what was saved. The same object is asked for two interfaces: the
// registry for keys, and the configuration manager for substituting variables.
class ConfigManagerTest : public ::testing::Test {
protected:
    // Reads the environment on each call. XDG_CONFIG_HOME must be set, as a null pointer cannot
    // become a std::string.
    std::string settingsPath() const
    {
        return std::string(std::getenv("XDG_CONFIG_HOME")) + "/vona/settings";
    }

    // Replaces the whole file. The folder may exist already, so the result of mkdir does not
    // matter; the text must hold no null byte, where fputs would stop.
    void writeSettings(const std::string& rText) const
    {
        ::mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/vona").c_str(), 0700);
        FILE* pFile = std::fopen(settingsPath().c_str(), "w");
        std::fputs(rText.c_str(), pFile);
        std::fclose(pFile);
    }

    Reference<lang::XInterface> create()
    {
        return createServiceManager("")->createInstance(config::SpecialConfigManager);
    }

    // The value of a key below the root, or "-" when there is none.
    static String valueOf(
        const Reference<registry::XSimpleRegistry>& xRegistry, const String& rPath)
    {
        Reference<registry::XRegistryKey> xKey = xRegistry->getRootKey()->openKey(rPath);
        return xKey.is() && xKey->hasValue() ? xKey->getStringValue() : String(u"-");
    }

    test::TempTree m_aTree;
};

TEST_F(ConfigManagerTest, MissingFileIsAnEmptyConfiguration)
{
    Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
    ASSERT_TRUE(xRegistry.is());
    EXPECT_TRUE(xRegistry->isValid());
    // Opening a missing key gives an empty reference and, unlike createKey, adds nothing: the root
    // still has no names.
    EXPECT_FALSE(xRegistry->getRootKey()->openKey(u"Directories").is());
    EXPECT_EQ(xRegistry->getRootKey()->getKeyNames().getLength(), 0);
    // Let go before the check, so that a write made when the registry goes would be noticed as
    // well.
    xRegistry.clear();
    struct stat aStat;
    EXPECT_NE(::stat(settingsPath().c_str(), &aStat), 0) << "reading must not create the file";
}

TEST_F(ConfigManagerTest, ReadsSectionsAndKeys)
{
    // Covers blanks around names and values, both comment signs, a line without "=" and one
    // without a name. The last two are skipped without failing the rest.
    writeSettings("# comment\n"
                  "[Directories]\n"
                  "Trash-Dir = $(home)/Trash  \n"
                  "  Work=/srv/work\n"
                  "\n"
                  "[Directories/Nested]\n"
                  "Deep=1\n"
                  "; another comment\n"
                  "broken line\n"
                  "=no name\n");
    Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
    // The value comes back raw; $(home) is replaced only by substituteVariables.
    EXPECT_EQ(valueOf(xRegistry, u"Directories/Trash-Dir"), u"$(home)/Trash");
    EXPECT_EQ(valueOf(xRegistry, u"/Directories/Work"), u"/srv/work");
    EXPECT_EQ(valueOf(xRegistry, u"Directories/Nested/Deep"), u"1");
    // Trash-Dir, Work and the subsection Nested: sections count among the key names, the broken
    // lines do not.
    EXPECT_EQ(xRegistry->getRootKey()->openKey(u"Directories")->getKeyNames().getLength(), 3);
    EXPECT_EQ(xRegistry->getURL(), fromAscii(settingsPath()));
}

TEST_F(ConfigManagerTest, ChangesAreWrittenOnCloseAndReadBack)
{
    // Values that a plain "name = value" line would damage: outer blanks would be trimmed, line
    // breaks would split the entry, and a backslash or a further "=" could be misread.
    const String aValues[] = { u"plain", u"  blanks at both ends ", u"back\\slash",
        u"two\nlines\r\n", u"tab\there", u"\u00E9t\u00E9 = summer" };
    {
        Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
        Reference<registry::XRegistryKey> xSection = xRegistry->getRootKey()->createKey(u"Values");
        for (std::size_t n = 0; n < std::size(aValues); ++n)
            xSection->createKey(fromAscii("k" + std::to_string(n)))->setStringValue(aValues[n]);
        // Creates both levels in one call and sets no value; the key must still be there after
        // reading back.
        xRegistry->getRootKey()->createKey(u"Empty/Key");
        xRegistry->close();
        EXPECT_FALSE(xRegistry->isValid());
    }
    struct stat aStat;
    ASSERT_EQ(::stat(settingsPath().c_str(), &aStat), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(aStat.st_mode & 0777, 0600u);

    Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
    for (std::size_t n = 0; n < std::size(aValues); ++n)
        EXPECT_EQ(valueOf(xRegistry, fromAscii("Values/k" + std::to_string(n))), aValues[n]) << n;
    EXPECT_TRUE(xRegistry->getRootKey()->openKey(u"Empty/Key").is());
}

TEST_F(ConfigManagerTest, UnstorableKeyNamesFailTheSaveAndKeepTheOldFile)
{
    writeSettings("[A]\nb=1\n");
    Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
    // Written as a line, this name would read back as key x with a value starting with y, so the
    // save has to fail.
    xRegistry->getRootKey()->createKey(u"A/x=y")->setStringValue(u"2");
    EXPECT_THROW(xRegistry->close(), lang::Exception);
    // readFile wants a path relative to the tree, so the root and its slash are cut off.
    EXPECT_EQ(m_aTree.readFile(settingsPath().substr(m_aTree.root().size() + 1)), "[A]\nb=1\n");
}

// A settings file that exists but cannot be read must not be taken for an empty one (which a
// later save would write over it).
TEST_F(ConfigManagerTest, UnreadableFileIsAnError)
{
    ::mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/vona").c_str(), 0700);
    ::mkdir(settingsPath().c_str(), 0700);
    EXPECT_THROW(create(), lang::Exception);
}

// Whatever is put in the settings file's place is read in bounded time and memory: what is no
// regular file, too large or nested too deeply is refused with a clear error and left as it is.
TEST_F(ConfigManagerTest, HostileFilesAreRefusedAndKept)
{
    // Makes one section of nParts equal parts with a key in it: 3 and "p" give "[p/p/p]" and then
    // "k = v".
    auto header = [](std::size_t nParts, const std::string& rPart) {
        std::string aPath;
        for (std::size_t i = 0; i < nParts; ++i)
            aPath += (i ? "/" : "") + rPart;
        return "[" + aPath + "]\nk = v\n";
    };
    // aMake puts the file in place; pReason is only a part of the expected message, which may say
    // more around it.
    struct Case {
        const char* pName;
        std::function<void(const std::string&)> aMake;
        const char* pReason;
    };
    // Opening a fifo to read normally blocks until a writer comes, and /dev/zero never ends, so
    // neither may simply be read to its end. 5 << 20 is 5242880 bytes, above the limit of 4 MiB
    // (4194304).
    const Case aCases[] = {
        { "fifo", [](const std::string& rPath) { ASSERT_EQ(::mkfifo(rPath.c_str(), 0600), 0); },
            "not a regular file" },
        { "link to /dev/zero",
            [](const std::string& rPath) { ASSERT_EQ(::symlink("/dev/zero", rPath.c_str()), 0); },
            "not a regular file" },
        { "5 MiB", [&](const std::string&) { writeSettings(std::string(5 << 20, '#')); },
            "larger than 4 MiB" },
        { "link to itself",
            [](const std::string& rPath) { ASSERT_EQ(::symlink(rPath.c_str(), rPath.c_str()), 0); },
            ": too many levels of symbolic links" },
    };
    std::vector<Case> aAll(std::begin(aCases), std::end(aCases));
    for (const std::size_t nParts : { 32, 3000, 10000, 300000 })
        aAll.push_back({ "deep header",
            [&, nParts](const std::string&) { writeSettings("a = 1\n" + header(nParts, "p")); },
            "the section at line 2 is nested too deeply" });
    // A single part, and far below 4 MiB, so neither depth nor file size can be the reason here,
    // only the length of the path.
    aAll.push_back({ "600 KB header",
        [&](const std::string&) { writeSettings(header(1, std::string(600000, 'x'))); },
        "the section at line 1 is nested too deeply or its path is too long" });
    ::mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/vona").c_str(), 0700);
    // The unlink starts each round afresh: mkfifo and symlink fail on an existing name, and fopen
    // would follow a link left behind.
    for (const Case& rCase : aAll) {
        SCOPED_TRACE(rCase.pName);
        ::unlink(settingsPath().c_str());
        rCase.aMake(settingsPath());
        struct stat aBefore, aAfter;
        // lstat looks at the link itself; stat would fail on the one that points to itself.
        ASSERT_EQ(::lstat(settingsPath().c_str(), &aBefore), 0);
        try {
            create();
            ADD_FAILURE() << "accepted";
        } catch (const lang::Exception& rError) {
            EXPECT_NE(std::string(rError.what()).find(rCase.pReason), std::string::npos)
                << rError.what();
        }
        ASSERT_EQ(::lstat(settingsPath().c_str(), &aAfter), 0);
        // The same inode and size show that the file was neither replaced nor cut short.
        EXPECT_EQ(aAfter.st_ino, aBefore.st_ino);
        EXPECT_EQ(aAfter.st_size, aBefore.st_size);
    }
}

// The deepest sections that are read can be written back and read again.
TEST_F(ConfigManagerTest, TheDeepestSectionsRoundTrip)
{
    std::string aPath;
    for (int i = 0; i < 31; ++i)
        aPath += (i ? "/" : "") + std::string("p");
    writeSettings("[" + aPath + "]\nk = v\n");
    {
        Reference<registry::XSimpleRegistry> xRegistry(create(), Query);
        EXPECT_EQ(valueOf(xRegistry, fromUtf8(aPath + "/k")), u"v");
        // Adds a key to the same section, so the depth stays at 31 and the save must work.
        xRegistry->getRootKey()->createKey(fromUtf8(aPath + "/new"))->setStringValue(u"w");
        xRegistry->close();
    }
    Reference<registry::XSimpleRegistry> xAgain(create(), Query);
    EXPECT_EQ(valueOf(xAgain, fromUtf8(aPath + "/new")), u"w");
    // The section "deeper" would be the 32nd part, which could not be read again, so the save is
    // refused.
    xAgain->getRootKey()->createKey(fromUtf8(aPath + "/deeper/still"))->setStringValue(u"x");
    EXPECT_THROW(xAgain->close(), lang::Exception);
}

TEST_F(ConfigManagerTest, SubstitutesHomeUserAndTemp)
{
    Reference<frame::XConfigManager> xConfig(create(), Query);
    ASSERT_TRUE(xConfig.is());
    // Copied into a string below, since setenv may invalidate the pointer; afterwards it only
    // tells whether TMPDIR was set.
    const char* pOldTemp = std::getenv("TMPDIR");
    const std::string aOldTemp = pOldTemp ? pOldTemp : "";
    ::setenv("TMPDIR", "/var/tmp/x", 1);
    String aUser;
    ASSERT_TRUE(getUserName(aUser));
    const String aHome = fromAscii(std::getenv("HOME"));
    EXPECT_EQ(xConfig->substituteVariables(u"$(home)/T"), aHome + u"/T");
    EXPECT_EQ(
        xConfig->substituteVariables(u"$(user)@$(temp):$(home)"), aUser + u"@/var/tmp/x:" + aHome);
    // Unknown names, other letter case and a missing bracket leave the text as it is, without an
    // error.
    EXPECT_EQ(xConfig->substituteVariables(u"$(other) $(HOME) $(home"), u"$(other) $(HOME) $(home");
    EXPECT_EQ(xConfig->substituteVariables(u""), u"");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(xConfig->substituteVariables(u"$(temp)"), u"/tmp");
    // If TMPDIR was unset at the start, the unsetenv above has already restored that.
    if (pOldTemp)
        ::setenv("TMPDIR", aOldTemp.c_str(), 1);
}

} // namespace

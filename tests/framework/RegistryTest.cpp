// The file registry: keys kept across reopening, its file format, misuse and failed saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "support/TempTree.hpp"
#include <vona/Registry.hpp>
#include <vona/Strings.hpp>

using namespace com::kel::vona;
using registry::InvalidRegistryException;
using registry::InvalidValueException;
using registry::XRegistryKey;
using registry::XSimpleRegistry;

namespace {

// Drives the registry through its interfaces, most tests on one file in a fresh temporary tree and
// some on a registry held in memory. openRegistry makes a new registry object on that same path
// each time, so what a second opening shows has gone through the file. Changes reach the file on
// close or on the last release, which is why tests close or drop one registry before opening the
// next. Keys belong to one opening and become invalid when it closes.
class RegistryTest : public testing::Test {
protected:
    Reference<XSimpleRegistry> openRegistry(bool bReadOnly = false, bool bCreate = true)
    {
        Reference<XSimpleRegistry> xRegistry = createSimpleRegistry();
        xRegistry->open(fromUtf8(m_aPath), bReadOnly, bCreate);
        return xRegistry;
    }

    std::vector<String> names(const Reference<XRegistryKey>& xKey)
    {
        Sequence<String> aNames = xKey->getKeyNames();
        return std::vector<String>(aNames.begin(), aNames.end());
    }

    test::TempTree m_aTree;
    // Must stay declared after m_aTree, since its initializer asks the tree for the path.
    std::string m_aPath = m_aTree.path("conf/test.registry");
    void SetUp() override { m_aTree.makeDir("conf"); }
};

TEST_F(RegistryTest, KeysAndValuesSurviveReopening)
{
    // Tab, line break and backslash have a meaning in the file format and must be escaped; the
    // last character takes two UTF-16 units.
    const String aAwkward = u"tab\there\nnew line \\ back\u00e9\u20ac \U0001F600";
    {
        Reference<XSimpleRegistry> xRegistry = openRegistry();
        Reference<XRegistryKey> xRoot = xRegistry->getRootKey();
        // From the root key, a path with a leading slash and one without name the same key, as the
        // next line relies on.
        xRoot->createKey(u"/impl/VONA/SERVICES/svc");
        xRoot->createKey(u"impl/VONA/LOCATION")->setStringValue(u"lib/libx.so");
        xRoot->createKey(u"other")->setStringValue(aAwkward);
        xRoot->createKey(u"empty")->setStringValue(u"");
        xRegistry->close();
    }
    // Opened read-only and without creation, so the keys below can only come from the saved file.
    Reference<XSimpleRegistry> xRegistry = openRegistry(true, false);
    Reference<XRegistryKey> xRoot = xRegistry->getRootKey();
    EXPECT_EQ(xRoot->openKey(u"impl/VONA/LOCATION")->getStringValue(), u"lib/libx.so");
    EXPECT_EQ(xRoot->openKey(u"other")->getStringValue(), aAwkward);
    EXPECT_TRUE(xRoot->openKey(u"empty")->hasValue()) << "an empty value is still a value";
    // This key exists only because keys were created below it, so it has no value, unlike "empty"
    // above.
    EXPECT_FALSE(xRoot->openKey(u"impl/VONA")->hasValue());
    EXPECT_EQ(names(xRoot->openKey(u"impl/VONA/SERVICES")),
        std::vector<String> { u"/impl/VONA/SERVICES/svc" });
}

TEST_F(RegistryTest, FileIsOneReadableLinePerKey)
{
    Reference<XSimpleRegistry> xRegistry = openRegistry();
    xRegistry->getRootKey()->createKey(u"a/b")->setStringValue(u"x\ty");
    xRegistry->close();
    std::string aText = m_aTree.readFile("conf/test.registry");
    // The parent "a" gets a line of its own without a tab, as it has no value. The tab after
    // "/a/b" separates key and value; the one inside the value is written as a backslash and a
    // "t".
    EXPECT_NE(aText.find("\n/a\n/a/b\tx\\ty\n"), std::string::npos) << aText;
    for (const auto& rEntry : std::filesystem::directory_iterator(m_aTree.path("conf")))
        EXPECT_EQ(rEntry.path().filename(), "test.registry") << "no temporary file stays behind";
}

TEST_F(RegistryTest, KeyPathsAreNormalisedAndListedInOrder)
{
    Reference<XRegistryKey> xRoot = createMemoryRegistry()->getRootKey();
    Reference<XRegistryKey> xA = xRoot->createKey(u"//a//");
    EXPECT_EQ(xA->getKeyName(), u"/a");
    // Names that sort between "/a" and "/a/..." must not hide the children.
    for (const char16_t* pName : { u"a b", u"a-c", u"ab", u"a/z", u"a/y/deep", u"a/x" })
        xRoot->createKey(pName);
    // Only direct children are listed, by full path: "/a/y" appears though just "a/y/deep" was
    // asked for, and "deep" itself does not.
    EXPECT_EQ(names(xA), (std::vector<String> { u"/a/x", u"/a/y", u"/a/z" }));
    EXPECT_EQ(names(xRoot), (std::vector<String> { u"/a", u"/a b", u"/a-c", u"/ab" }));
    EXPECT_EQ(xA->openKey(u"y/deep")->getKeyName(), u"/a/y/deep");
    EXPECT_FALSE(xA->openKey(u"nothing").is());
    EXPECT_EQ(xA->openKey(u"")->getKeyName(), u"/a");
    EXPECT_EQ(xRoot->openKeys().size(), 4u);
}

TEST_F(RegistryTest, DeleteRemovesTheWholeSubtreeOnly)
{
    Reference<XRegistryKey> xRoot = createMemoryRegistry()->getRootKey();
    Reference<XRegistryKey> xDeep = xRoot->createKey(u"a/b/c");
    // These two share the first letter with "a" but are its siblings, so a deletion by bare prefix
    // would wrongly take them.
    xRoot->createKey(u"ab");
    xRoot->createKey(u"a b");
    xRoot->deleteKey(u"a");
    EXPECT_FALSE(xRoot->openKey(u"a").is());
    EXPECT_FALSE(xRoot->openKey(u"a/b/c").is());
    EXPECT_EQ(names(xRoot), (std::vector<String> { u"/a b", u"/ab" }));
    // A key object held across the deletion turns invalid, and writing through it must not bring
    // the deleted path back.
    EXPECT_FALSE(xDeep->isValid());
    EXPECT_THROW(xDeep->setStringValue(u"v"), InvalidRegistryException);
    EXPECT_THROW(xDeep->createKey(u"d"), InvalidRegistryException) << "no resurrection";
    // Deleting a missing key throws, whereas opening one just gives an empty reference.
    EXPECT_THROW(xRoot->deleteKey(u"a"), InvalidRegistryException);
    EXPECT_THROW(xRoot->deleteKey(u"/"), InvalidRegistryException);
}

TEST_F(RegistryTest, RefusesWhatIsNoRegularFile)
{
    // A pipe in the registry's place is refused at once, not waited on for a writer.
    ASSERT_EQ(::mkfifo(m_aPath.c_str(), 0600), 0);
    EXPECT_THROW(openRegistry(true, false), InvalidRegistryException) << "a pipe";
    ASSERT_EQ(::unlink(m_aPath.c_str()), 0);
    m_aTree.makeDir("conf/test.registry");
    EXPECT_THROW(openRegistry(true, false), InvalidRegistryException) << "a folder";
}

TEST_F(RegistryTest, ReportsMisuseByException)
{
    EXPECT_THROW(openRegistry(false, false), InvalidRegistryException) << "missing, not created";
    Reference<XSimpleRegistry> xRegistry = openRegistry();
    EXPECT_TRUE(std::filesystem::exists(m_aPath)) << "creating writes the file at once";
    Reference<XRegistryKey> xKey = xRegistry->getRootKey()->createKey(u"k");
    // A key without a value has its own exception type, apart from the one for invalid keys and
    // registries.
    EXPECT_THROW(xKey->getStringValue(), InvalidValueException);
    xKey->closeKey();
    EXPECT_FALSE(xKey->isValid());
    EXPECT_THROW(xKey->hasValue(), InvalidRegistryException);
    // closeKey ended only that one key object; the key itself can be opened again.
    Reference<XRegistryKey> xOther = xRegistry->getRootKey()->openKey(u"k");
    xRegistry->close();
    EXPECT_FALSE(xRegistry->isValid());
    EXPECT_FALSE(xOther->isValid()) << "keys die with their opening";
    EXPECT_THROW(xOther->getKeyNames(), InvalidRegistryException);
    EXPECT_THROW(xRegistry->getRootKey(), InvalidRegistryException);
    // The same registry object can be opened again after close, but that is a new opening, so the
    // old key stays invalid.
    xRegistry->open(fromUtf8(m_aPath), false, false);
    EXPECT_FALSE(xOther->isValid()) << "nor do they come back with the next one";
}

TEST_F(RegistryTest, ReadOnlyRegistryRefusesChanges)
{
    // The temporaries die at the end of this statement, and that last release writes the file the
    // read-only opening needs.
    openRegistry()->getRootKey()->createKey(u"k")->setStringValue(u"v");
    Reference<XSimpleRegistry> xRegistry = openRegistry(true, false);
    Reference<XRegistryKey> xRoot = xRegistry->getRootKey();
    EXPECT_TRUE(xRoot->isReadOnly());
    EXPECT_THROW(xRoot->createKey(u"new"), InvalidRegistryException);
    EXPECT_THROW(xRoot->openKey(u"k")->setStringValue(u"w"), InvalidRegistryException);
    EXPECT_THROW(xRoot->deleteKey(u"k"), InvalidRegistryException);
    EXPECT_EQ(xRoot->openKey(u"k")->getStringValue(), u"v");
    EXPECT_EQ(xRoot->createKey(u"k")->getKeyName(), u"/k") << "an existing key is no change";
}

TEST_F(RegistryTest, LastReleaseSavesWhatCloseWouldHave)
{
    openRegistry()->getRootKey()->createKey(u"kept")->setStringValue(u"yes");
    EXPECT_EQ(openRegistry()->getRootKey()->openKey(u"kept")->getStringValue(), u"yes");
}

TEST_F(RegistryTest, FailedSaveIsReportedAndKeepsTheRegistryOpen)
{
    Reference<XSimpleRegistry> xRegistry = openRegistry();
    xRegistry->getRootKey()->createKey(u"k");
    // With its folder gone the file cannot be written, so close must fail.
    std::filesystem::remove_all(m_aTree.path("conf"));
    EXPECT_THROW(xRegistry->close(), InvalidRegistryException);
    EXPECT_TRUE(xRegistry->isValid());
    m_aTree.makeDir("conf");
    // The failed close kept the key in memory, so once the folder is back a second close writes
    // it.
    xRegistry->close();
    EXPECT_TRUE(openRegistry(true, false)->getRootKey()->openKey(u"k").is());
}

TEST_F(RegistryTest, MalformedFileIsRefusedNamingTheLine)
{
    // In turn: a line that does not start with a slash, an empty component, a trailing slash and
    // an unknown escape. createKey tidies up extra slashes, but the file must hold paths in their
    // normal form.
    const char* aBad[] = { "/a\n\nnot-a-path\n", "/a//b\n", "/a/\n", "/a\tbad \\q escape\n" };
    for (const char* pText : aBad) {
        m_aTree.writeFile("conf/test.registry", pText);
        try {
            openRegistry(true, false);
            ADD_FAILURE() << "accepted " << pText;
        } catch (const InvalidRegistryException& rError) {
            EXPECT_NE(toUtf8(rError.Message).find("test.registry"), std::string::npos);
        }
    }
    // The carriage return belongs to the line end: the value read must be "v" without it.
    m_aTree.writeFile("conf/test.registry", "# comment\r\n/x/y\tv\r\n");
    Reference<XRegistryKey> xRoot = openRegistry(true, false)->getRootKey();
    EXPECT_EQ(xRoot->openKey(u"x/y")->getStringValue(), u"v") << "CR LF lines are read too";
    EXPECT_TRUE(xRoot->openKey(u"x").is()) << "keys above a key are implied";
}

TEST_F(RegistryTest, DestroyRemovesTheFile)
{
    Reference<XSimpleRegistry> xRegistry = openRegistry();
    xRegistry->destroy();
    EXPECT_FALSE(xRegistry->isValid());
    EXPECT_FALSE(std::filesystem::exists(m_aPath));
}

TEST_F(RegistryTest, FileUrlsNameTheSameFile)
{
    std::string aSpaced = m_aTree.path("conf/with space.registry");
    Reference<XSimpleRegistry> xRegistry = createSimpleRegistry();
    // Puts %20 in place of the space. The text is cut at its first space, so the tree's own path
    // must not contain one.
    std::string aUrl = "file://" + aSpaced.substr(0, aSpaced.find(' ')) + "%20space.registry";
    xRegistry->open(fromUtf8(aUrl), false, true);
    xRegistry->close();
    EXPECT_TRUE(std::filesystem::exists(aSpaced));
    // The local host may be named; the escape stands for one byte, not a character.
    std::string aLatin = m_aTree.path("conf/caf\xe9.registry");
    xRegistry->open(
        fromUtf8("file://localhost" + m_aTree.path("conf/caf%E9.registry")), false, true);
    xRegistry->close();
    EXPECT_TRUE(std::filesystem::exists(aLatin));
    // Another host's file is not a local path, whatever its text looks like.
    EXPECT_THROW(
        xRegistry->open(u"file://host" + fromUtf8(m_aPath), false, true), InvalidRegistryException);
}

} // namespace

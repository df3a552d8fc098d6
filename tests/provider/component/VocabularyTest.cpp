// Property and command handles mapped to names, dynamic handles and the kinds' static lists.
#include "RootFixture.hpp"

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

// One root for the suite: the dynamic handles depend on what was registered before.
class VocabularyTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The root is held through a plain pointer so
    // that tear-down decides when it is released, instead of static destruction at the end of the
    // process.
    static void SetUpTestSuite()
    {
        s_xRoot = new Reference<SuperRootContent>(makeRoot(servicesWith({})));
    }
    static void TearDownTestSuite()
    {
        delete s_xRoot;
        s_xRoot = nullptr;
    }
    // The tests call static members of SuperRootContent, so this pointer serves to keep the root
    // alive between set-up and tear-down.
    static Reference<SuperRootContent>* s_xRoot;
};
Reference<SuperRootContent>* VocabularyTest::s_xRoot = nullptr;

// One row of a mapping table. The name is a raw literal, so a lookup by name wraps it in String to
// pick that overload, while a plain number picks the lookup by handle.
struct Entry {
    const char16_t* pName;
    Int32 nHandle;
};

TEST_F(VocabularyTest, FixedPropertyHandlesMapBothWays)
{
    const Entry aTable[] = { { u"Title", 1 }, { u"filename", 2 }, { u"targetURL", 3 },
        { u"IsFolder", 4 }, { u"IsDocument", 5 }, { u"DateCreated", 6 }, { u"DateModified", 7 },
        { u"HasDocuments", 8 }, { u"HasFolders", 9 }, { u"IsReadonly", 10 }, { u"IsHidden", 11 },
        { u"LargeIcon", 12 }, { u"SmallIcon", 13 } };
    // Each row is checked in both directions, so a name that maps to the right number but is
    // missing from the reverse table still fails.
    for (const Entry& rEntry : aTable) {
        EXPECT_EQ(SuperRootContent::mapProperty(String(rEntry.pName)), rEntry.nHandle);
        EXPECT_EQ(SuperRootContent::mapProperty(rEntry.nHandle), rEntry.pName);
    }
}

TEST_F(VocabularyTest, FixedCommandHandlesMapBothWays)
{
    // The numbers jump from 4 to 6. Handle 5 belongs to no command, and the check after the loop
    // expects an empty name for it.
    const Entry aTable[] = { { u"open", 1 }, { u"close", 2 }, { u"rename", 3 }, { u"delete", 4 },
        { u"insert", 6 }, { u"update", 7 }, { u"synchronize", 8 }, { u"transfer", 9 },
        { u"search", 10 }, { u"undelete", 11 } };
    for (const Entry& rEntry : aTable) {
        EXPECT_EQ(SuperRootContent::mapCommand(String(rEntry.pName)), rEntry.nHandle);
        EXPECT_EQ(SuperRootContent::mapCommand(rEntry.nHandle), rEntry.pName);
    }
    EXPECT_EQ(SuperRootContent::mapCommand(5), u"");
}

TEST_F(VocabularyTest, NamesAreCaseSensitiveAndTheTwoSpacesSeparate)
{
    // A failed lookup by name answers -1 and a failed lookup by number answers an empty string;
    // neither one throws.
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"title")), -1);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"FileName")), -1);
    EXPECT_EQ(SuperRootContent::mapCommand(String(u"Open")), -1);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"open")), -1);
    // The number 8 is valid in both spaces with different meanings, so a handle has to go back to
    // the map it came from.
    EXPECT_EQ(SuperRootContent::mapProperty(8), u"HasDocuments");
    EXPECT_EQ(SuperRootContent::mapCommand(8), u"synchronize");
    EXPECT_EQ(SuperRootContent::mapProperty(0), u"");
    // The -1 of a failed name lookup has no name of its own, so passing it on yields an empty
    // string.
    EXPECT_EQ(SuperRootContent::mapProperty(-1), u"");
}

TEST_F(VocabularyTest, DynamicHandlesTakeTheLowestFreeNumberFrom256)
{
    // With -1 the map picks the number. Dyn.First gets 256 and Dyn.Second 257; the repeated
    // Dyn.First keeps 256 and Title keeps its fixed 1, so a known name uses up no new number. The
    // expected values hold while nothing else in the process has taken a number from 256 on.
    SuperRootContent::addPropertyToMap(u"Dyn.First", -1);
    SuperRootContent::addPropertyToMap(u"Dyn.Second", -1);
    SuperRootContent::addPropertyToMap(u"Dyn.First", -1);
    SuperRootContent::addPropertyToMap(u"Title", -1);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Dyn.First")), 256);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Dyn.Second")), 257);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Title")), 1);

    // An explicitly taken number is stepped over.
    SuperRootContent::addPropertyToMap(u"Dyn.Fixed", 258);
    SuperRootContent::addPropertyToMap(u"Dyn.Third", -1);
    // 256, 257 and 258 are taken by now, which leaves 259 as the lowest free number.
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Dyn.Third")), 259);
    EXPECT_EQ(SuperRootContent::mapProperty(259), u"Dyn.Third");

    // Commands count on their own.
    SuperRootContent::addCommandToMap(u"dyn.command", -1);
    // 256 already names a property here, yet it is still free among the commands.
    EXPECT_EQ(SuperRootContent::mapCommand(String(u"dyn.command")), 256);
    EXPECT_EQ(SuperRootContent::mapCommand(256), u"dyn.command");
}

TEST_F(VocabularyTest, ExplicitHandleMovesTheNameAndKeepsTheOldNumber)
{
    // Registering a known name under a second explicit number leaves two numbers for one name: 300
    // and 301 both read back as Moving, while the name itself now answers 301.
    SuperRootContent::addPropertyToMap(u"Moving", 300);
    SuperRootContent::addPropertyToMap(u"Moving", 301);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Moving")), 301);
    EXPECT_EQ(SuperRootContent::mapProperty(300), u"Moving");
    // An explicit number that is in use goes to the newcomer, so 301 no longer reads back as
    // Moving.
    SuperRootContent::addPropertyToMap(u"Usurper", 301);
    EXPECT_EQ(SuperRootContent::mapProperty(301), u"Usurper");
}

TEST_F(VocabularyTest, StaticListsOfKinds)
{
    // An unknown kind yields an empty list, so a caller can ask for the length without checking
    // first.
    EXPECT_EQ(SuperRootContent::getStaticCommandInfoList("never-registered").getLength(), 0);
    EXPECT_EQ(SuperRootContent::getStaticPropertyList("never-registered").getLength(), 0);
    // The root's construction made the lists of its own kind.
    EXPECT_GT(SuperRootContent::getStaticCommandInfoList("folder").getLength(),
        SuperRootContent::getStaticCommandInfoList("base").getLength());
    EXPECT_GT(SuperRootContent::getStaticPropertyList("folder").getLength(), 0);

    ucb::CommandInfo aInfo;
    aInfo.Name = u"first";
    SuperRootContent::registerStaticCommandInfoList(
        Sequence<ucb::CommandInfo>({ aInfo }), "test-kind");
    aInfo.Name = u"second";
    // Registering a kind again replaces its list. Had the two been joined, the length would be 3
    // and the first name still "first".
    SuperRootContent::registerStaticCommandInfoList(
        Sequence<ucb::CommandInfo>({ aInfo, aInfo }), "test-kind");
    const Sequence<ucb::CommandInfo>& rList
        = SuperRootContent::getStaticCommandInfoList("test-kind");
    // Stops the test on a wrong length, because the next line reads element 0.
    ASSERT_EQ(rList.getLength(), 2);
    EXPECT_EQ(rList[0].Name, u"second");
}

TEST_F(VocabularyTest, FileNamesFollowTheEncoding)
{
    struct Case {
        Int32 nEncoding;
        String aName;
        std::string aBytes;
    };
    // The same accented letter is the single byte E9 under encoding 12 and the two bytes C3 A9
    // under 76. The empty name has to survive both.
    const Case aCases[] = {
        { 12, u"", "" },
        { 12, u"caf\u00e9", "caf\xe9" },
        { 76, u"", "" },
        { 76, u"caf\u00e9", "caf\xc3\xa9" },
        // Only the low 16 bits name the encoding.
        { 0x10000 | 76, u"\u00e9", "\xc3\xa9" },
    };
    for (const Case& rCase : aCases) {
        // The encoding is a static that both conversions read, so it is set before each pair of
        // calls.
        SuperRootContent::s_nEncoding = rCase.nEncoding;
        EXPECT_EQ(SuperRootContent::convertFilename(rCase.aName), rCase.aBytes) << rCase.nEncoding;
        EXPECT_EQ(SuperRootContent::convertFilename(rCase.aBytes), rCase.aName) << rCase.nEncoding;
    }
    // A name that is no valid UTF-8 still comes back byte for byte.
    SuperRootContent::s_nEncoding = 76;
    // The bytes FF and FE occur nowhere in valid UTF-8. The inner call turns the bytes into a
    // String and the outer one has to restore exactly these bytes.
    const std::string aBroken = "bad\xff\xfe.txt";
    EXPECT_EQ(
        SuperRootContent::convertFilename(SuperRootContent::convertFilename(aBroken)), aBroken);
    // The static outlives this test, so it is left at 12 for whatever runs next in the process.
    SuperRootContent::s_nEncoding = 12;
}

} // namespace
} // namespace com::kel::vona::test

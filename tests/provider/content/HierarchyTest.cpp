// Hierarchy identifiers of folders, and their refusal on other kinds.
#include "provider/content/ContentFixture.hpp"

namespace com::kel::vona::test {
namespace {

// Checks how a folder turns a content below it into a sequence of path components, and how it
// finds the content again from them. The contents stand for real entries in the temp tree, since
// looking up a missing name must give null. getSubPath is tested as the string form of the same
// relation, and two identifiers are compared by the paths they spell below the folder.
class HierarchyTest : public ContentTest {
protected:
    static Sequence<Any> components(std::initializer_list<Any> aList)
    {
        return Sequence<Any>(aList);
    }
    static std::vector<String> strings(const Sequence<Any>& rSequence)
    {
        std::vector<String> aStrings;
        for (const Any& rAny : rSequence)
            aStrings.push_back(rAny.get<String>());
        return aStrings;
    }
};

TEST_F(HierarchyTest, PathsBelowAFolderBecomeComponentsAndBack)
{
    std::string aDesktop = m_aTree.makeDir("Desktop");
    m_aTree.writeFile("Desktop/a/b.txt", "");
    // Shares the leading text "Desktop" with the folder without lying in it, so comparing bare
    // string prefixes would wrongly accept it.
    m_aTree.writeFile("DesktopX/c", "");
    Reference<PlainContent> xFolder = plain(aDesktop);
    Reference<PlainContent> xFile = plain(m_aTree.path("Desktop/a/b.txt"));
    Reference<PlainContent> xOutside = plain(m_aTree.path("DesktopX/c"));

    Sequence<Any> aId = xFolder->getHierarchyIdentifierFromContent(xFile.get());
    EXPECT_EQ(strings(aId), (std::vector<String> { u"a", u"b.txt" }));
    Reference<ucb::XContent> xFound = xFolder->getContentFromHierarchyIdentifier(aId);
    EXPECT_TRUE(xFound == Reference<ucb::XContent>(xFile.get()));

    // An empty identifier has several meanings: an outside content, the folder itself and a null
    // reference all give it. It still resolves to the folder below, so it can't be read as an
    // error.
    EXPECT_EQ(xFolder->getHierarchyIdentifierFromContent(xOutside.get()).getLength(), 0);
    EXPECT_EQ(xFolder->getHierarchyIdentifierFromContent(xFolder.get()).getLength(), 0);
    EXPECT_EQ(xFolder->getHierarchyIdentifierFromContent({}).getLength(), 0);
    EXPECT_TRUE(
        xFolder->getContentFromHierarchyIdentifier({}) == Reference<ucb::XContent>(xFolder.get()));
    // A missing name and a component that isn't a string both give a null reference, not an
    // exception.
    EXPECT_FALSE(xFolder->getContentFromHierarchyIdentifier(components({ Any(u"missing") })).is());
    EXPECT_FALSE(xFolder->getContentFromHierarchyIdentifier(components({ Any(Int32(1)) })).is());
}

TEST_F(HierarchyTest, SubPathsAreNormalizedFirst)
{
    Reference<PlainContent> xFolder = plain(m_aTree.makeDir("Desktop"));
    String aDesktop = xFolder->getPath();
    // The third row drops ".", lets ".." cancel the first "a", and leaves "a/b". In the fourth,
    // the folder's path is followed by "X" and not by a slash, so the path counts as outside.
    struct Case {
        String aPath;
        String aSub;
    } const aCases[] = {
        { aDesktop + u"/a/b", u"a/b" },
        { aDesktop + u"//a//b/", u"a/b" },
        { aDesktop + u"/./a/../a/b", u"a/b" },
        { aDesktop + u"X/c", u"" },
        { aDesktop, u"" },
        { aDesktop + u"/", u"" },
        { u"/elsewhere", u"" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(xFolder->getSubPath(rCase.aPath), rCase.aSub) << toAscii(rCase.aPath);

    // The root's path already ends in its separator, so it needs its own check: the result must
    // neither lose a character nor start with a slash.
    Reference<PlainContent> xTop = plain("/");
    EXPECT_EQ(xTop->getSubPath(u"/usr//lib"), u"usr/lib");
    EXPECT_EQ(xTop->getSubPath(u"/"), u"");
    // Putting a slash before each component must rebuild the absolute path: "tmp", "t" and
    // "Desktop" would give "/tmp/t/Desktop".
    String aJoined;
    for (const String& rName : strings(xTop->getHierarchyIdentifierFromContent(xFolder.get())))
        aJoined += u"/" + rName;
    EXPECT_EQ(aJoined, aDesktop);
}

TEST_F(HierarchyTest, ComparisonSpellsTheFullPaths)
{
    Reference<PlainContent> xFolder = plain(m_aTree.makeDir("d"));
    // Nothing named here exists below the folder, so the comparison can't depend on finding
    // contents. "a" and "b" spell the same path as the single component "a/b", which makes the
    // second row equal.
    struct Case {
        Sequence<Any> aFirst;
        Sequence<Any> aSecond;
        bool bEqual;
    } const aCases[] = {
        { components({ Any(u"a"), Any(u"b") }), components({ Any(u"a"), Any(u"b") }), true },
        { components({ Any(u"a"), Any(u"b") }), components({ Any(u"a/b") }), true },
        { components({ Any(Int32(1)) }), components({ Any(Int32(2)) }), true }, // both empty
        { components({ Any(u"a") }), components({ Any(u"A") }), false },
        { components({}), components({ Any(u"a") }), false },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(xFolder->compareHierarchyIdentifiers(rCase.aFirst, rCase.aSecond), rCase.bEqual);
}

TEST_F(HierarchyTest, OtherKindsGiveNothingAndRefuseToCompare)
{
    Reference<PlainContent> xFile = plain(m_aTree.writeFile("f", ""));
    Reference<PlainContent> xOther = plain(m_aTree.writeFile("g", ""));
    EXPECT_EQ(xFile->getHierarchyIdentifierFromContent(xOther.get()).getLength(), 0);
    // A folder answers an empty identifier with itself; a file gives null.
    EXPECT_FALSE(xFile->getContentFromHierarchyIdentifier({}).is());
    EXPECT_THROW(xFile->compareHierarchyIdentifiers({}, {}), lang::IllegalArgumentException);
}

} // namespace
} // namespace com::kel::vona::test

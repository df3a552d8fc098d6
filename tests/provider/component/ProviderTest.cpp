// The provider component: initialising from the environment, finding contents, comparing ids.
#include "RootFixture.hpp"
#include "content/DesktopIdentifier.hpp"
#include "support/TempTree.hpp"

#include <vona/Security.hpp>
#include <vona/TextConversion.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace com::kel::vona::test {
namespace {

String currentUser()
{
    String aName;
    getUserName(aName);
    return aName;
}

Reference<ucb::XContentIdentifier> identifier(const String& rLocation, const String& rScheme)
{
    return new hierarchy::DesktopIdentifier(rLocation, rScheme);
}

// Puts the locale and display variables back as they were.
class EnvironmentScope {
public:
    EnvironmentScope()
    {
        for (const char* pName : aNames)
            if (const char* pValue = std::getenv(pName))
                m_aSaved[pName] = pValue;
    }
    ~EnvironmentScope()
    {
        for (const char* pName : aNames) {
            auto aFound = m_aSaved.find(pName);
            // A name missing from the map was unset before and is unset again; setting it to an
            // empty text would leave a variable that getenv finds.
            aFound == m_aSaved.end() ? unsetenv(pName) : setenv(pName, aFound->second.c_str(), 1);
        }
    }

private:
    static constexpr const char* aNames[] = { "DISPLAY", "LANG", "LC_ALL", "LC_CTYPE" };
    // Holds copies, because a pointer from getenv may go stale once the variable is changed.
    std::map<std::string, std::string> m_aSaved;
};

class ProviderTest : public ::testing::Test {
protected:
    // Declared first, so the variables are saved before the root exists and put back after it has
    // gone.
    EnvironmentScope m_aEnvironment;
    TempTree m_aTree;
    Reference<FakeConnectorManager> m_xManager = new FakeConnectorManager;
    // Members are initialised in the order of declaration: the services need the manager above,
    // and the root below needs the services.
    Reference<FakeServiceManager> m_xServices = servicesWith(m_xManager);
    Reference<SuperRootContent> m_xRoot = makeRoot(m_xServices);

    int connections() const { return m_xServices->requests(aConnectorServiceName); }
    Reference<ucb::XContent> query(const String& rText)
    {
        return m_xRoot->queryContent(m_xRoot->createContentIdentifier(rText));
    }
};

TEST_F(ProviderTest, InitializeIgnoresArgumentsThatAreNoEnvironment)
{
    // Neither an empty list nor a value of the wrong type may throw, connect or use up the one
    // chance to connect later.
    m_xRoot->initialize({});
    m_xRoot->initialize(Sequence<Any>({ Any(String(u"not an environment")) }));
    EXPECT_EQ(connections(), 0);
    EXPECT_FALSE(m_xRoot->getConnector().is());

    // The next real use connects from the process environment.
    m_xRoot->createContentIdentifier(u"file:///");
    EXPECT_EQ(connections(), 1);
    EXPECT_TRUE(m_xRoot->getConnector().is());
    // The second use finds the connector already there, so the count of requests stays at 1.
    m_xRoot->createContentIdentifier(u"file:///");
    EXPECT_EQ(connections(), 1);
}

TEST_F(ProviderTest, InitializeTakesEncodingAccountAndConnector)
{
    // 76 differs from the 12 passed further down, so the second call's effect on the encoding can
    // be seen.
    UnxDesktopEnvironment aEnvironment = environmentFor(currentUser(), 76);
    m_xRoot->initialize(Sequence<Any>({ Any(aEnvironment) }));
    ASSERT_EQ(m_xManager->environments().size(), 1u);
    EXPECT_EQ(m_xManager->environments()[0], aEnvironment);
    EXPECT_EQ(SuperRootContent::s_nEncoding.load(), 76);
    EXPECT_EQ(SuperRootContent::getUserId(), geteuid());
    EXPECT_FALSE(SuperRootContent::getHomeDirectory().empty());

    // An account that cannot be found leaves the one we have.
    String aHome = SuperRootContent::getHomeDirectory();
    // Only the account lookup fails: the encoding still changes to 12 and the connector manager is
    // still asked a second time.
    m_xRoot->initialize(Sequence<Any>({ Any(environmentFor(u"no-such-user-vona-test", 12)) }));
    EXPECT_EQ(SuperRootContent::getUserId(), geteuid());
    EXPECT_EQ(SuperRootContent::getHomeDirectory(), aHome);
    EXPECT_EQ(SuperRootContent::s_nEncoding.load(), 12);
    EXPECT_EQ(m_xManager->environments().size(), 2u);
}

TEST_F(ProviderTest, LateInitFromAScrubbedEnvironment)
{
    for (const char* pName : { "DISPLAY", "LANG", "LC_ALL", "LC_CTYPE" })
        unsetenv(pName);
    m_xRoot->lateInit();
    ASSERT_EQ(m_xManager->environments().size(), 1u);
    const UnxDesktopEnvironment rEnvironment = m_xManager->environments()[0];
    // With none of the variables set, the display is passed as an empty text and the language
    // falls back to "C".
    EXPECT_EQ(rEnvironment.display, u"");
    EXPECT_EQ(rEnvironment.lang, u"C");
    EXPECT_EQ(rEnvironment.user, currentUser());
    EXPECT_EQ(rEnvironment.encoding, getSystemTextEncoding());
}

TEST_F(ProviderTest, LateInitPassesLangAndDisplay)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("DISPLAY", ":7", 1);
    // LC_ALL and LC_CTYPE take precedence over LANG for character handling, so values from the
    // machine running the test could hide the one set here.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    m_xRoot->lateInit();
    ASSERT_EQ(m_xManager->environments().size(), 1u);
    EXPECT_EQ(m_xManager->environments()[0].lang, u"de_DE.UTF-8");
    EXPECT_EQ(m_xManager->environments()[0].display, u":7");
    EXPECT_EQ(m_xManager->environments()[0].encoding, 76);
}

TEST_F(ProviderTest, QueryContentRefusesWhatIsNoAbsoluteFileIdentifier)
{
    // In turn: a scheme in capitals, another scheme, no path, a path without its leading slash,
    // and the prefix not at the start. They go in as plain TextIdentifiers, so the refusal comes
    // from queryContent itself and not from createContentIdentifier.
    const char16_t* aRefused[]
        = { u"FILE:///tmp", u"ftp:///tmp", u"file://", u"file://tmp", u"xfile:///tmp" };
    for (const char16_t* pText : aRefused)
        EXPECT_THROW(
            m_xRoot->queryContent(new TextIdentifier(pText)), ucb::IllegalIdentifierException)
            << toAscii(pText);
    EXPECT_THROW(m_xRoot->queryContent({}), ucb::IllegalIdentifierException);
}

TEST_F(ProviderTest, QueryContentFindsExistingPathsOnly)
{
    m_aTree.makeDir("folder");
    String aFolder = fromUtf8(m_aTree.path("folder"));
    Reference<ucb::XContent> xFolder = query(u"file://" + aFolder);
    ASSERT_TRUE(xFolder.is());
    EXPECT_TRUE(Reference<ucb::XContentCreator>(xFolder, Query).is());
    EXPECT_EQ(xFolder->getIdentifier()->getContentIdentifier(), u"file://" + aFolder);
    // One object per path, however it is spelled.
    EXPECT_TRUE(query(u"file://" + aFolder + u"//") == xFolder);

    // A well-formed identifier for a path that does not exist gives an empty reference, not an
    // exception.
    EXPECT_FALSE(query(u"file://" + aFolder + u"/missing").is());
}

TEST_F(ProviderTest, UnconnectedRootAnswersNothing)
{
    Reference<FakeServiceManager> xEmpty = servicesWith({});
    // Releases the fixture's root before the next one is made; a plain assignment would destroy
    // the old root only after the new one had been constructed.
    m_xRoot.clear();
    m_xRoot = makeRoot(xEmpty);
    EXPECT_FALSE(query(u"file:///").is());
    EXPECT_FALSE(m_xRoot->queryContent(identifier(u"/", u"ftp")).is());
    // Every use tries again.
    EXPECT_EQ(xEmpty->requests(aConnectorServiceName), 3);
}

TEST_F(ProviderTest, CompareContentIds)
{
    struct Case {
        const char16_t* pFirst;
        const char16_t* pSecond;
        Int32 nExpected;
    };
    // Seven characters are dropped from each text and the rest is compared as a path without
    // surplus slashes. "/a" against "/c" gives the character difference, -2; "/tmp/b" against
    // "/tmp" gives the difference in length, 2; an empty rest against "/" gives -1.
    const Case aCases[] = {
        { u"abcdefg/tmp", u"file:///tmp", 0 }, // only seven characters go, whatever they are
        { u"file:///tmp//x/", u"file:///tmp/x", 0 },
        { u"file:///a", u"file:///c", -2 }, // not clamped
        { u"file:///tmp/b", u"file:///tmp", 2 }, // a longer text is greater
        { u"ab", u"file://", 0 }, // too short: an empty rest
        { u"ab", u"file:///", -1 },
    };
    for (const Case& rCase : aCases) {
        Reference<ucb::XContentIdentifier> xFirst = new TextIdentifier(rCase.pFirst);
        Reference<ucb::XContentIdentifier> xSecond = new TextIdentifier(rCase.pSecond);
        EXPECT_EQ(m_xRoot->compareContentIds(xFirst, xSecond), rCase.nExpected)
            << toAscii(rCase.pFirst) << " vs " << toAscii(rCase.pSecond);
    }
    Reference<ucb::XContentIdentifier> xSome = identifier(u"/tmp", u"file");
    // A missing identifier sorts before a present one, and two missing ones are equal.
    EXPECT_EQ(m_xRoot->compareContentIds({}, {}), 0);
    EXPECT_EQ(m_xRoot->compareContentIds({}, xSome), -1);
    EXPECT_EQ(m_xRoot->compareContentIds(xSome, {}), 1);
}

TEST_F(ProviderTest, CreateContentIdentifierSplitsAtTheFirstSeparator)
{
    struct Case {
        const char16_t* pText;
        const char16_t* pScheme;
    };
    const Case aCases[] = {
        { u"file:///home/u/Desktop", u"file" },
        { u"://x", u"" },
        { u"a://b://c", u"a" },
        { u"vnd.kel.tamberlink.trashcan:///", u"vnd.kel.tamberlink.trashcan" },
    };
    for (const Case& rCase : aCases) {
        Reference<ucb::XContentIdentifier> xIdentifier
            = m_xRoot->createContentIdentifier(rCase.pText);
        ASSERT_TRUE(xIdentifier.is()) << toAscii(rCase.pText);
        EXPECT_EQ(xIdentifier->getContentIdentifier(), rCase.pText);
        EXPECT_EQ(xIdentifier->getContentProviderScheme(), rCase.pScheme);
    }
    // Without "://" there is nothing to split at, and the answer is an empty reference instead of
    // an exception.
    EXPECT_FALSE(m_xRoot->createContentIdentifier(u"file:/tmp").is());
    EXPECT_FALSE(m_xRoot->createContentIdentifier(u"").is());
}

TEST_F(ProviderTest, NoPropertyOfTheRootCanBeWritten)
{
    // The handles include a fixed one (1 is "Title"), 256, the lowest that a name registered at
    // run time may get, and -1, which stands for no property here; all are refused alike.
    for (Int32 nHandle : { 1, 2, 8, 9, 256, -1 })
        EXPECT_EQ(m_xRoot->setProperty(nHandle, Any(String(u"x")), nullptr),
            SuperRootContent::propFailed);
}

TEST_F(ProviderTest, RootAnswersItsProviderInterfaces)
{
    EXPECT_TRUE(Reference<ucb::XContentProvider>(m_xRoot, Query).is());
    EXPECT_TRUE(Reference<ucb::XContentIdentifierFactory>(m_xRoot, Query).is());
    EXPECT_TRUE(Reference<lang::XInitialization>(m_xRoot, Query).is());
    EXPECT_TRUE(Reference<ucb::XContent>(m_xRoot, Query).is());
    // The root is a content without an identifier of its own, so callers have to expect an empty
    // reference here.
    EXPECT_FALSE(m_xRoot->getIdentifier().is());
    EXPECT_EQ(SuperRootContent::getSuperRoot(), m_xRoot.get());
}

} // namespace
} // namespace com::kel::vona::test

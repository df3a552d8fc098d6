// The content broker's routing by scheme and identifiers, and the trash can service.
#include "support/TempTree.hpp"
#include "support/TextIdentifier.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <filesystem>

#include <ctime>
#include <regex>
#include <sys/stat.h>

using namespace com::kel::vona;

namespace {

// Checks the content broker from the outside: each test gets it from the service manager, hands it
// identifiers built by this helper, and looks at what comes back. Requests for files are routed to
// a fake provider, whose recorded query and odd ordering show that the broker passed the call on.
// The trash can is reached through the same broker, and its tests then compare its answers with
// the index file it writes in a temporary home. Files must lie in the trash folder before they are
// reported to it, because the identifiers name their place there.
Reference<ucb::XContentIdentifier> id(const char16_t* pText)
{
    return new test::TextIdentifier(pText);
}

// Stands in for the desktop provider: answers every query with itself and compares by length.
class FakeDesktop : public WeakObject, public ucb::XContentProvider, public ucb::XContent {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        // The two content interfaces are tried first; an empty answer falls through to WeakObject,
        // which knows the base ones.
        Any aAnswer = queryInterfaces(
            rType, static_cast<ucb::XContentProvider*>(this), static_cast<ucb::XContent*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    Reference<ucb::XContent> queryContent(
        const Reference<ucb::XContentIdentifier>& xIdentifier) override
    {
        // Kept exactly as received, so a test can tell whether the broker altered the text on the
        // way. Only the latest query is remembered.
        m_aLastQuery = xIdentifier->getContentIdentifier();
        return this;
    }
    Int32 compareContentIds(const Reference<ucb::XContentIdentifier>& xFirst,
        const Reference<ucb::XContentIdentifier>& xSecond) override
    {
        return Int32(xFirst->getContentIdentifier().size())
            - Int32(xSecond->getContentIdentifier().size());
    }
    Reference<ucb::XContentIdentifier> getIdentifier() override { return {}; }
    String getContentType() override { return u"fake"; }
    void addContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void removeContentEventListener(const Reference<ucb::XContentEventListener>&) override { }

    String m_aLastQuery;
};

// The one instance shared by the service factory and the tests, made on first use. The extra
// reference keeps the count above zero when the broker's references go, so the static pointer
// stays valid.
FakeDesktop& fakeDesktop()
{
    static FakeDesktop* pDesktop = [] {
        auto* p = new FakeDesktop;
        p->acquire(); // lives for the whole test program
        return p;
    }();
    return *pDesktop;
}

Reference<lang::XInterface> createFakeDesktop(const Reference<lang::XMultiServiceFactory>&)
{
    // The cast chooses one interface base as the route to XInterface, which the class inherits
    // through several.
    return Reference<lang::XInterface>(static_cast<ucb::XContentProvider*>(&fakeDesktop()));
}

// Records events in order of arrival, as pairs of action and identifier text.
class Listener : public WeakObject, public ucb::XContentEventListener {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // Keeps only what the test reads: a kept event would hold its source, which holds this
    // listener.
    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        m_aEvents.emplace_back(rEvent.Action, rEvent.Id->getContentIdentifier());
    }
    void disposing(const lang::EventObject&) override { }
    std::vector<std::pair<Int32, String>> m_aEvents;
};

// GoogleTest builds a new fixture for each test, so each has its own tree and service manager.
class ContentBrokerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reference<lang::XInterface> xBroker
            = m_xManager->createInstance(u"com.kel.vona.ucb.UniversalContentBroker");
        m_xProvider = Reference<ucb::XContentProvider>(xBroker, Query);
        m_xFactory = Reference<ucb::XContentIdentifierFactory>(xBroker, Query);
        // A fatal failure while the framework runs SetUp keeps the test body from starting.
        ASSERT_TRUE(m_xProvider.is() && m_xFactory.is());
    }

    Reference<ucb::XTrashCan> trashCan()
    {
        Reference<ucb::XContent> xContent
            = m_xProvider->queryContent(id(u"vnd.kel.tamberlink.trashcan:///"));
        return Reference<ucb::XTrashCan>(xContent, Query);
    }

    // A path below the temporary tree, relative to its root.
    std::string rel(const std::string& rPath) const
    {
        // Cuts the root and the slash after it: with root "/tmp/t", "/tmp/t/home/x" becomes
        // "home/x". The path must lie below the root, as nothing checks the prefix.
        return rPath.substr(m_aTree.root().size() + 1);
    }
    std::string index(const std::string& rTrash) const
    {
        return m_aTree.readFile(rel(rTrash) + "/.vona-trash-index");
    }

    // Declared before the manager, so the tree exists when the services are created and is removed
    // only after the references to them are gone.
    test::TempTree m_aTree;
    Reference<lang::XMultiServiceFactory> m_xManager = createServiceManager(VONA_TEST_REGISTRY);
    Reference<ucb::XContentProvider> m_xProvider;
    Reference<ucb::XContentIdentifierFactory> m_xFactory;
};

TEST_F(ContentBrokerTest, RoutesByScheme)
{
    registerBuiltinService(
        u"test.FakeDesktop", { u"com.kel.vona.hierarchy.Desktop" }, &createFakeDesktop);
    // The framework has already run SetUp once; this second call asks for the broker again now
    // that the fake desktop is registered.
    SetUp();
    EXPECT_EQ(m_xProvider->queryContent(id(u"file:///tmp/a"))->getContentType(), u"fake");
    // The scheme matches in either case, yet the provider must still receive the identifier in its
    // original spelling.
    EXPECT_EQ(m_xProvider->queryContent(id(u"FILE:///tmp/b"))->getContentType(), u"fake");
    EXPECT_EQ(fakeDesktop().m_aLastQuery, u"FILE:///tmp/b");

    Reference<ucb::XContent> xTrash
        = m_xProvider->queryContent(id(u"vnd.kel.tamberlink.trashcan:///"));
    ASSERT_TRUE(xTrash.is());
    EXPECT_EQ(xTrash->getIdentifier()->getContentIdentifier(), u"vnd.kel.tamberlink.trashcan:///");
    EXPECT_TRUE(Reference<ucb::XTrashCan>(xTrash, Query).is());

    // Three refusals with the same exception: a scheme nobody serves, text without a scheme, and
    // an empty reference.
    EXPECT_THROW(m_xProvider->queryContent(id(u"ftp://host/x")), ucb::IllegalIdentifierException);
    EXPECT_THROW(m_xProvider->queryContent(id(u"no scheme")), ucb::IllegalIdentifierException);
    EXPECT_THROW(m_xProvider->queryContent({}), ucb::IllegalIdentifierException);

    // File identifiers are the provider's to compare; others compare by their text.
    EXPECT_EQ(m_xProvider->compareContentIds(id(u"file:///aa"), id(u"file:///b")), 1);
    // By length this would be positive (6 against 5 characters); the negative result shows that
    // the fake provider was not asked.
    EXPECT_LT(m_xProvider->compareContentIds(id(u"x://aa"), id(u"x://b")), 0);
    // Two empty references are equal, and an empty one sorts before any identifier used here.
    EXPECT_EQ(m_xProvider->compareContentIds({}, {}), 0);
    EXPECT_EQ(m_xProvider->compareContentIds({}, id(u"x://a")), -1);
    EXPECT_EQ(m_xProvider->compareContentIds(id(u"x://a"), {}), 1);
}

TEST_F(ContentBrokerTest, MakesIdentifiersFromText)
{
    // Text without a scheme gives an empty reference here, where queryContent throws.
    EXPECT_FALSE(m_xFactory->createContentIdentifier(u"no separator").is());
    Reference<ucb::XContentIdentifier> xId
        = m_xFactory->createContentIdentifier(u"vnd.kel.tamberlink.trashcan:///");
    ASSERT_TRUE(xId.is());
    EXPECT_EQ(xId->getContentProviderScheme(), u"vnd.kel.tamberlink.trashcan");
    EXPECT_EQ(xId->getContentIdentifier(), u"vnd.kel.tamberlink.trashcan:///");
}

TEST_F(ContentBrokerTest, TrashCanRecordsItemsWithTheirDeletionTime)
{
    const std::string aTrash = m_aTree.home() + "/.qv-fsys-trash";
    Reference<ucb::XTrashCan> xTrashCan = trashCan();
    ASSERT_TRUE(xTrashCan.is());
    Reference<Listener> xListener(new Listener);
    Reference<ucb::XContent>(xTrashCan, Query)->addContentEventListener(xListener.get());

    m_aTree.writeFile(rel(aTrash) + "/home/u/a.txt", "a");
    // Tab and newline are the index's own separators and the percent sign starts its escapes, so
    // this name tests all three.
    m_aTree.writeFile(rel(aTrash) + "/odd\tname\n100%", "o");
    ::chmod(aTrash.c_str(), 0700);
    // Taken on both sides of the calls, in whole seconds, to bracket the recorded time.
    std::time_t nBefore = std::time(nullptr);
    Reference<ucb::XContentIdentifier> xItem
        = id(fromAscii("file://" + aTrash + "/home/u/a.txt").c_str());
    xTrashCan->trashContent({}, xItem);
    xTrashCan->trashContent({}, id(fromAscii("file://" + aTrash + "/odd\tname\n100%").c_str()));
    std::time_t nAfter = std::time(nullptr);

    std::string aIndex = index(aTrash);
    std::smatch aMatch;
    // One record per line: UTC time, tab, path. regex_match must consume the whole text, so
    // exactly two records pass; groups 2 and 4 are the paths.
    std::regex aLines(
        "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)\t([^\n]*)\n(\\d{4}-[-0-9T:]*Z)\t([^\n]*)\n");
    ASSERT_TRUE(std::regex_match(aIndex, aMatch, aLines)) << aIndex;
    EXPECT_EQ(aMatch[2].str(), aTrash + "/home/u/a.txt");
    EXPECT_EQ(aMatch[4].str(), aTrash + "/odd%09name%0A100%25");
    struct tm aTime = {};
    ASSERT_TRUE(::strptime(aMatch[1].str().c_str(), "%Y-%m-%dT%H:%M:%SZ", &aTime));
    // timegm reads the fields as UTC, matching the Z suffix; mktime would shift them by the local
    // zone.
    std::time_t nRecorded = ::timegm(&aTime);
    EXPECT_GE(nRecorded, nBefore);
    EXPECT_LE(nRecorded, nAfter);

    struct stat aStat;
    ASSERT_EQ(::stat((aTrash + "/.vona-trash-index").c_str(), &aStat), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for others.
    EXPECT_EQ(aStat.st_mode & 0777, 0600u);
    ASSERT_EQ(xListener->m_aEvents.size(), 2u);
    EXPECT_EQ(xListener->m_aEvents[0].first, ucb::ContentAction::INSERTED);
    EXPECT_EQ(xListener->m_aEvents[0].second, xItem->getContentIdentifier());
}

TEST_F(ContentBrokerTest, TrashCanListsWhatIsStillInTheTrash)
{
    const std::string aTrash = m_aTree.home() + "/.qv-fsys-trash";
    const std::string aGone = rel(aTrash) + "/home/u/gone.txt";
    const std::string aKept = rel(aTrash) + "/home/u/odd\tname";
    m_aTree.writeFile(aGone, "g");
    m_aTree.writeFile(aKept, "k");
    ::chmod(aTrash.c_str(), 0700);
    Reference<ucb::XTrashCan> xTrashCan = trashCan();
    // Three records for two files: the repeated one must be listed once, and the one deleted below
    // not at all.
    for (const std::string& rItem : { aGone, aKept, aKept })
        xTrashCan->trashContent({}, id(fromAscii("file://" + m_aTree.path(rItem)).c_str()));
    std::filesystem::remove(m_aTree.path(aGone));

    Sequence<ucb::TrashedContent> aItems = xTrashCan->getTrashedContents();
    ASSERT_EQ(aItems.getLength(), 1);
    EXPECT_EQ(aItems[0].TrashURL, fromAscii("file://" + m_aTree.path(aKept)));
    // The original place is the path with the trash folder cut off the front, and the escaped tab
    // is a real tab again.
    EXPECT_EQ(aItems[0].OriginalURL, u"file:///home/u/odd\tname");
    std::time_t nNow = std::time(nullptr);
    struct tm aLocal;
    ::localtime_r(&nNow, &aLocal);
    // The date is compared in local time, and only by year; tm_year counts from 1900.
    EXPECT_EQ(aItems[0].DeletionDate.Year, aLocal.tm_year + 1900);
}

TEST_F(ContentBrokerTest, TrashCanUsesTheConfiguredTrashDirectory)
{
    // The home variable is expanded, the trailing slashes are dropped and "fsys-trash" is
    // appended, giving Bin/fsys-trash below the home.
    m_aTree.writeFile(rel(std::getenv("XDG_CONFIG_HOME")) + "/vona/settings",
        "[Directories]\nTrash-Dir=$(home)/Bin//\n");
    const std::string aTrash = m_aTree.home() + "/Bin/fsys-trash";
    m_aTree.writeFile(rel(aTrash) + "/x", "x");
    ::chmod(aTrash.c_str(), 0700);
    trashCan()->trashContent({}, id(fromAscii("file://" + aTrash + "/x").c_str()));
    // The tab before and the newline after make this match a whole path field, not part of a
    // longer one.
    EXPECT_NE(index(aTrash).find("\t" + aTrash + "/x\n"), std::string::npos);
}

TEST_F(ContentBrokerTest, TrashCanRefusesWhatItCannotRecord)
{
    Reference<ucb::XTrashCan> xTrashCan = trashCan();
    EXPECT_THROW(xTrashCan->trashContent({}, {}), lang::IllegalArgumentException);
    EXPECT_THROW(xTrashCan->trashContent({}, id(u"ftp://x/y")), lang::IllegalArgumentException);

    // An index that cannot be read is never replaced.
    const std::string aIndexPath = rel(m_aTree.home()) + "/.qv-fsys-trash/.vona-trash-index";
    // Writing a file below the index path turns the index itself into a folder, which cannot be
    // read as a file.
    m_aTree.writeFile(aIndexPath + "/keep", "x");
    EXPECT_THROW(xTrashCan->trashContent({}, id(u"file:///t/a")), lang::Exception);
    // The inner file surviving shows that the failed call left the folder in place.
    EXPECT_EQ(m_aTree.readFile(aIndexPath + "/keep"), "x");
}

} // namespace

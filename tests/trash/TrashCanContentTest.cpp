// The trash can's deletion for good: which items go, that a record goes only after its item, that
// links are removed and never followed, and what a folder that changes meanwhile leaves.
#include "support/TempTree.hpp"
#include "support/TextIdentifier.hpp"

#include <com/kel/vona/ucb.hpp>
#include <trash/TrashJournal.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

namespace fs = std::filesystem;

// In seconds, as trash() takes an item's age; purgeTrashedContents takes its limit in days.
constexpr std::time_t DAY = 24 * 60 * 60;

// Calls the hook at every progress update and remembers the last figures.
class ProgressProbe : public WeakObject, public task::XProgressHandler {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        // The handler's interface is looked for first and everything else is left to WeakObject,
        // so the probe answers for both of its bases.
        Any aAnswer = queryInterfaces(rType, static_cast<task::XProgressHandler*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void push(const String&, Int64 nTotal) override { m_nTotal = nTotal; }
    void update(Int64 nDone) override
    {
        // The figure is stored before the hook runs, so a hook sees the current one. An empty
        // std::function throws when called, hence the test.
        m_nDone = nDone;
        if (m_aHook)
            m_aHook();
    }
    void pop() override { m_bPopped = true; }

    std::function<void()> m_aHook;
    // Minus one means that push was never called, which a total of 0 could not tell.
    Int64 m_nTotal = -1;
    Int64 m_nDone = 0;
    bool m_bPopped = false;
};

// The trash can is used through its service, while items get into the trash through a TrashJournal
// of the test's own on the same folder. The two share nothing but the files there, so a purge has
// to find what another writer recorded.
class TrashCanContentTest : public ::testing::Test {
protected:
    TrashCanContentTest()
    {
        m_aTrash = m_aTree.home() + "/.qv-fsys-trash";
        ::mkdir(m_aTrash.c_str(), 0700);
        Reference<ucb::XContentProvider> xBroker(
            m_xManager->createInstance(u"com.kel.vona.ucb.UniversalContentBroker"), Query);
        // Reached by its URL through the broker, as a client would, and not built directly.
        m_xTrashCan = Reference<ucb::XTrashCan>(
            xBroker->queryContent(new TextIdentifier(u"vnd.kel.tamberlink.trashcan:///")), Query);
    }

    // Moves the item at rRelative (below the tree's root) into the trash as deleted nAgo seconds
    // ago; its place in the trash.
    std::string trash(const std::string& rRelative, std::time_t nAgo)
    {
        TrashJournal aJournal(m_aTrash);
        std::string aOriginal = m_aTree.path(rRelative);
        // Counted back from the present, because the purge compares ages with the clock. A fixed
        // time would grow older with every run.
        TrashJournal::Operation aOperation
            = aJournal.beginTrash(aOriginal, std::time(nullptr) - nAgo);
        fs::create_directories(fs::path(aOperation.trashPath()).parent_path());
        EXPECT_EQ(::rename(aOriginal.c_str(), aOperation.trashPath().c_str()), 0);
        aJournal.finish(aOperation);
        return aOperation.trashPath();
    }

    // The prefix is 7 bytes and the path brings its own leading slash. Nothing is escaped, so it
    // suits only plain names such as those used here; substr(7) gives the path back.
    static String url(const std::string& rPath) { return u"file://" + fromAscii(rPath); }

    // Keeps the order the trash can gives, and the tests compare whole vectors, so order counts as
    // well as content.
    std::vector<String> listed()
    {
        std::vector<String> aURLs;
        for (const ucb::TrashedContent& rItem : m_xTrashCan->getTrashedContents())
            aURLs.push_back(rItem.TrashURL);
        return aURLs;
    }

    // Read anew at each call, so a hook sees the index as it is in the middle of a purge.
    std::string index() const
    {
        return m_aTree.readFile(m_aTrash.substr(m_aTree.root().size() + 1) + "/.vona-trash-index");
    }

    // Declared first and so destroyed last: the service objects let go of the trash before the
    // tree that holds it is removed.
    TempTree m_aTree;
    std::string m_aTrash;
    Reference<lang::XMultiServiceFactory> m_xManager = createServiceManager(VONA_TEST_REGISTRY);
    Reference<ucb::XTrashCan> m_xTrashCan;
};

TEST_F(TrashCanContentTest, AllOldOrNamedItemsGoForGoodAndLinksAreNeverFollowed)
{
    // No names means every item and 0 days means no age limit. With both given an item has to meet
    // both: in the last case "new" is named but one day old, "old" is ten days old but not named,
    // and only "folder" goes.
    struct Case {
        const char* pName;
        std::vector<const char*> aNamed; // of "old", "new", "folder"
        Int32 nOlderThanDays;
        std::vector<const char*> aLeft;
    } const aCases[] = {
        { "all", {}, 0, {} },
        { "older than five days", {}, 5, { "new" } },
        { "named", { "new", "folder" }, 0, { "old" } },
        { "named and old", { "new", "folder" }, 5, { "old", "new" } },
    };
    const std::string aOutside = m_aTree.writeFile("outside/target.txt", "must survive");
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        m_aTree.writeFile("u/old.txt", "old");
        m_aTree.writeFile("u/new.txt", "new!");
        m_aTree.writeFile("u/folder/sub/inner.txt", "inner");
        // One link leads to a file and the next to a whole folder outside the trash. A deletion
        // that followed the second would empty that folder.
        ASSERT_EQ(::symlink(aOutside.c_str(), m_aTree.path("u/folder/sub/link").c_str()), 0);
        ASSERT_EQ(
            ::symlink(m_aTree.path("outside").c_str(), m_aTree.path("u/folder/dirlink").c_str()),
            0);
        // A braced list is evaluated from left to right, so the items are trashed in the order
        // written. The map keeps each one's place, as the original paths are empty by then.
        std::map<std::string, std::string> aItems { { "old", trash("u/old.txt", 10 * DAY) },
            { "new", trash("u/new.txt", DAY) }, { "folder", trash("u/folder", 10 * DAY) } };
        Sequence<String> aNamed;
        std::vector<String> aNamedURLs;
        for (const char* pNamed : rCase.aNamed)
            aNamedURLs.push_back(url(aItems[pNamed]));
        aNamed = Sequence<String>(std::move(aNamedURLs));

        Reference<ProgressProbe> xProgress(new ProgressProbe);
        Sequence<ucb::PurgedContent> aPurged
            = m_xTrashCan->purgeTrashedContents(aNamed, rCase.nOlderThanDays, xProgress.get());
        std::vector<String> aExpected;
        for (const char* pLeft : rCase.aLeft)
            aExpected.push_back(url(aItems[pLeft]));
        EXPECT_EQ(listed(), aExpected);
        // Each item that went is reported once: three for "all", two when only "new" is left.
        EXPECT_EQ(std::size_t(aPurged.getLength()), 3 - rCase.aLeft.size());
        for (const ucb::PurgedContent& rPurged : aPurged) {
            EXPECT_EQ(rPurged.Error, u"") << toAscii(rPurged.Item.TrashURL);
            // symlink_status looks at the entry itself, so even a link to nothing left at that
            // place would be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(toAscii(rPurged.Item.TrashURL.substr(7)))));
        }
        EXPECT_EQ(m_aTree.readFile("outside/target.txt"), "must survive");
        EXPECT_TRUE(xProgress->m_bPopped);
        EXPECT_EQ(xProgress->m_nDone, xProgress->m_nTotal);
        for (const char* pLeft : rCase.aLeft)
            EXPECT_TRUE(fs::exists(aItems[pLeft])) << pLeft;
        // Empties what the case left, as the next one uses the same names. It passes no handler,
        // so a purge without progress is covered too.
        m_xTrashCan->purgeTrashedContents({}, 0, {});
        ASSERT_TRUE(listed().empty());
        // The folders made on the way to an item's place have to go as well, not only the item.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_aTrash), {}), 1)
            << "only the index is left";
    }
}

TEST_F(TrashCanContentTest, ListingGivesTheSizeOfFilesAndLinks)
{
    m_aTree.writeFile("u/f/a", "123");
    m_aTree.writeFile("u/f/sub/b", "12345");
    // The target does not exist and need not: a link's size is the length of its target's text, 7
    // here. Folders add nothing, so the sum is 15.
    ASSERT_EQ(::symlink("1234567", m_aTree.path("u/f/link").c_str()), 0);
    trash("u/f", 0);
    Sequence<ucb::TrashedContent> aItems = m_xTrashCan->getTrashedContents();
    ASSERT_EQ(aItems.getLength(), 1);
    EXPECT_EQ(aItems[0].Size, 3 + 5 + 7);
}

TEST_F(TrashCanContentTest, TheRecordGoesOnlyAfterTheItem)
{
    m_aTree.writeFile("u/big/a", std::string(4096, 'a'));
    m_aTree.writeFile("u/big/b", std::string(4096, 'b'));
    std::string aItem = trash("u/big", 0);
    Reference<ProgressProbe> xProgress(new ProgressProbe);
    int nSeen = 0;
    // Called once for each of the two files. At the second call both are gone, but the folder is
    // not yet reported as finished, so its entry must still be there.
    xProgress->m_aHook = [&] {
        // Half way: the item is recorded as being deleted, so a kill here leaves it listed.
        ++nSeen;
        EXPECT_NE(index().find("\tpurge\t"), std::string::npos) << index();
        EXPECT_NE(index().find(aItem), std::string::npos) << index();
    };
    Sequence<ucb::PurgedContent> aPurged
        = m_xTrashCan->purgeTrashedContents({}, 0, xProgress.get());
    ASSERT_EQ(aPurged.getLength(), 1);
    EXPECT_EQ(nSeen, 2);
    // Twice 4096: the total is known before deletion starts and counts the files' contents, not
    // the folder.
    EXPECT_EQ(xProgress->m_nTotal, 8192);
    EXPECT_EQ(index().find(aItem), std::string::npos) << index();
}

TEST_F(TrashCanContentTest, ANamedItemThatIsNotInTheTrashStopsThePurgeBeforeAnythingGoes)
{
    m_aTree.writeFile("u/kept", "x");
    std::string aItem = trash("u/kept", 0);
    const std::string aOutside = m_aTree.writeFile("u/outside", "x");
    // A file that exists outside the trash, a place in the trash that holds nothing, and the
    // index, which lies in the trash folder but is not an item.
    for (const std::string& rNamed :
        { aOutside, m_aTrash + "/u/never", m_aTrash + "/.vona-trash-index" }) {
        SCOPED_TRACE(rNamed);
        // The good item is named first on purpose: a purge that checked each name just before
        // deleting would already have removed it when it came to the bad one.
        EXPECT_THROW(m_xTrashCan->purgeTrashedContents({ url(aItem), url(rNamed) }, 0, {}),
            lang::IllegalArgumentException);
        EXPECT_TRUE(fs::exists(aItem));
        EXPECT_TRUE(fs::exists(aOutside));
    }
    EXPECT_EQ(listed(), std::vector<String> { url(aItem) });
}

// A file that appears in a folder while it is being deleted: either it goes with the folder, or
// the folder stays listed with what is left; never an item on disk without its record.
TEST_F(TrashCanContentTest, AFolderThatGainsAFileWhileItIsDeletedStaysListedUntilItIsGone)
{
    // Several files, so that the first progress update comes while the folder still has others to
    // delete.
    for (int i = 0; i < 3; ++i)
        m_aTree.writeFile("u/growing/f" + std::to_string(i), "x");
    std::string aItem = trash("u/growing", 0);
    Reference<ProgressProbe> xProgress(new ProgressProbe);
    xProgress->m_aHook = [&] {
        m_aTree.writeFile(aItem.substr(m_aTree.root().size() + 1) + "/newcomer", "new");
        // Makes the hook run once only. The assignment destroys the closure that is running,
        // captures included, so it has to be the last statement.
        xProgress->m_aHook = nullptr;
    };
    Sequence<ucb::PurgedContent> aPurged
        = m_xTrashCan->purgeTrashedContents({}, 0, xProgress.get());
    ASSERT_EQ(aPurged.getLength(), 1);
    // POSIX leaves open whether a folder being read shows an entry added meanwhile, so both
    // outcomes are allowed. What is checked is that disk, report and listing agree.
    if (fs::exists(aItem)) {
        EXPECT_NE(aPurged[0].Error, u"");
        EXPECT_EQ(listed(), std::vector<String> { url(aItem) });
        EXPECT_EQ(m_aTree.readFile(aItem.substr(m_aTree.root().size() + 1) + "/newcomer"), "new");
    } else {
        EXPECT_EQ(aPurged[0].Error, u"");
        EXPECT_TRUE(listed().empty());
    }
    // Even a purge that failed half way leaves no open entry behind.
    EXPECT_EQ(index().find("pending"), std::string::npos) << index();
}

// One item looked up alone gives what the listing gives for it: by its place, or as the latest
// deletion of its original place; an item only the listing finds (no entry names it) is found
// there.
TEST_F(TrashCanContentTest, AnItemLookedUpAloneIsTheOneTheListingGives)
{
    m_aTree.writeFile("u/twice.txt", "first");
    const std::string aFirst = trash("u/twice.txt", 2 * DAY);
    m_aTree.writeFile("u/twice.txt", "second");
    const std::string aSecond = trash("u/twice.txt", DAY);
    // Put there without a journal, so the index knows nothing of it. Its place is the trash folder
    // followed by the full original path, from which the listing can tell where it came from.
    const std::string aFound = m_aTree.writeFile(
        m_aTrash.substr(m_aTree.root().size() + 1) + m_aTree.path("u/found.txt"), "found");
    struct Case {
        const char* pName;
        String aURL;
        String aExpected; // its place in the trash; empty: none
    } const aCases[] = {
        { "by its place", url(aFirst), url(aFirst) },
        { "by its original place", url(m_aTree.path("u/twice.txt")), url(aSecond) },
        { "found by its place", url(aFound), url(aFound) },
        { "found by its original place", url(m_aTree.path("u/found.txt")), url(aFound) },
        { "not in the trash", url(m_aTree.path("u/never.txt")), String() },
        { "not a file URL", u"vnd.kel.tamberlink.trashcan:///", String() },
    };
    // Taken once before the lookups, so each of them is held against the same listing.
    const Sequence<ucb::TrashedContent> aListed = m_xTrashCan->getTrashedContents();
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        Sequence<ucb::TrashedContent> aItem = m_xTrashCan->findTrashedContent(rCase.aURL);
        // An unknown item or a URL of another kind gives an empty answer and no exception.
        if (rCase.aExpected.empty()) {
            EXPECT_TRUE(aItem.empty());
            continue;
        }
        ASSERT_EQ(aItem.size(), 1u);
        auto pListed = std::find_if(aListed.begin(), aListed.end(),
            [&](const ucb::TrashedContent& r) { return r.TrashURL == rCase.aExpected; });
        ASSERT_NE(pListed, aListed.end());
        // Compares the whole record and not only the URL, so the lookup cannot differ from the
        // listing in another field.
        EXPECT_TRUE(aItem[0] == *pListed) << toUtf8(aItem[0].TrashURL);
    }
}

} // namespace
} // namespace com::kel::vona::test

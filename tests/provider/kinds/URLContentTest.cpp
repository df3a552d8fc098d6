// The bookmark content: its keys as properties, writing them back, changes on
// disk, and files that must be left as they are.
#include "provider/kinds/KindsFixture.hpp"

#include "kinds/DesktopURLContent.hpp"

#include <sys/types.h>

#include <functional>
#include <set>

namespace com::kel::vona::test {
namespace {

// Opens bookmark files as contents and follows their keys from the file into properties and back.
// A written key shows in the properties at once but reaches the disk only on dispose, and a change
// found on disk by updateMembers replaces it. Most tests therefore read the properties first,
// dispose the content and then compare the bytes of the file. The rest cover replacing the bytes
// by a command, files that must not be read, and searches that go through a bookmark.
constexpr Int32 nTitle = 1, nTargetURL = 3;
// The URL stands twice, as the bare first line and as a key, so a save after a change of URL has
// to alter both places. The two keys, URL and Title, are what the property list test counts.
const std::string aBookmark
    = "file:///x\r\n[InternetShortcut]\r\nURL=file:///x\r\nTitle=Doc\r\n\r\n";

class URLContentTest : public KindsTest {
protected:
    URLContentTest()
    {
        m_aPath = m_aTree.writeFile("b.url", aBookmark);
        // Set before the content is created, so that the file is read with a known time of exactly
        // 500000 seconds. The test of changes on disk builds on that number.
        setModified(m_aPath, 500000);
        m_aURL = create(m_aPath);
    }

    static String read(DesktopContent* pContent, Int32 nHandle)
    {
        Any aValue;
        EXPECT_EQ(pContent->getProperty(nHandle, aValue, nullptr), DesktopContent::propOk);
        return aValue.get<String>();
    }
    static Int32 keyHandle(const char16_t* pKey)
    {
        const Int32 nHandle = SuperRootContent::mapProperty(String(pKey));
        // Keys have handles from 128 up, apart from the fixed ones such as 1 and 3 above. A
        // smaller number would mean that the name was taken for a fixed property.
        EXPECT_GE(nHandle, 128);
        return nHandle;
    }
    static DesktopContent::propState writeKey(
        DesktopContent* pContent, const char16_t* pKey, const Any& rValue)
    {
        return pContent->setProperty(keyHandle(pKey), rValue, nullptr);
    }

    std::string m_aPath;
    DesktopContent::ContentEntry m_aURL;
};

TEST_F(URLContentTest, KeysOfTheFileAreProperties)
{
    ASSERT_NE(dynamic_cast<hierarchy::DesktopURLContent*>(m_aURL.pContent), nullptr);
    EXPECT_EQ(read(m_aURL.pContent, nTargetURL), u"file:///x");
    EXPECT_EQ(read(m_aURL.pContent, nTitle), u"Doc");
    EXPECT_EQ(read(m_aURL.pContent, keyHandle(u"URL")), u"file:///x");

    // The kind's list, then one entry per key (Title a second time).
    const Sequence<beans::Property> aKind = SuperRootContent::getStaticPropertyList("url");
    const Sequence<beans::Property>& rOwn = m_aURL.pContent->getPropertyList();
    // Fatal on a mismatch, because the lines below index two entries past the end of the kind's
    // own list.
    ASSERT_EQ(rOwn.getLength(), aKind.getLength() + 2);
    EXPECT_TRUE(std::equal(aKind.begin(), aKind.end(), rOwn.begin()));
    EXPECT_EQ(aKind[aKind.getLength() - 1].Name, u"targetURL");
    // Compared as a set, so the order of the two key entries is left open.
    const std::set<String> aKeys { rOwn[aKind.getLength()].Name, rOwn[aKind.getLength() + 1].Name };
    EXPECT_EQ(aKeys, (std::set<String> { u"URL", u"Title" }));
}

TEST_F(URLContentTest, WrittenKeyIsSeenAtOnceAndSavedOnDispose)
{
    EXPECT_EQ(writeKey(m_aURL.pContent, u"URL", Any(String(u"file:///y"))), DesktopContent::propOk);
    EXPECT_EQ(read(m_aURL.pContent, nTargetURL), u"file:///y");
    // The write has changed the object only; the file still has its old bytes until dispose.
    EXPECT_EQ(m_aTree.readFile("b.url"), aBookmark);

    m_aURL.pContent->dispose();
    const std::string aSaved = m_aTree.readFile("b.url");
    // rfind with position 0 looks at the start only, so this holds just when the text begins with
    // the new URL and the section header.
    EXPECT_EQ(aSaved.rfind("file:///y\r\n[InternetShortcut]\r\n", 0), 0u) << aSaved;
    // The line end in front keeps the match to a whole line, so a longer key that merely ends in
    // URL would not pass.
    EXPECT_NE(aSaved.find("\r\nURL=file:///y\r\n"), std::string::npos) << aSaved;
    EXPECT_NE(aSaved.find("\r\nTitle=Doc\r\n"), std::string::npos) << aSaved;
}

TEST_F(URLContentTest, WritesTheFormatCannotHoldAreRefused)
{
    EXPECT_EQ(writeKey(m_aURL.pContent, u"URL", Any(Int32(1))), DesktopContent::propWrongType);
    // Written as it stands, this value would end its line and add a Title key of its own. The type
    // is right, so the answer is propFailed and not propWrongType.
    EXPECT_EQ(writeKey(m_aURL.pContent, u"URL", Any(String(u"a\r\nTitle=b"))),
        DesktopContent::propFailed);
    EXPECT_EQ(read(m_aURL.pContent, nTargetURL), u"file:///x");
    // targetURL itself is read from the key only.
    EXPECT_EQ(m_aURL.pContent->setProperty(nTargetURL, Any(String(u"file:///z")), nullptr),
        DesktopContent::propUnknown);
    m_aURL.pContent->dispose();
    // Dispose is the moment of saving, so this shows that none of the refused writes was kept for
    // later.
    EXPECT_EQ(m_aTree.readFile("b.url"), aBookmark);
}

TEST_F(URLContentTest, ChangeOnDiskIsReadAndReportedAndWinsOverUnsavedKeys)
{
    Reference<EventRecorder> xEvents = new EventRecorder;
    m_aURL.pContent->addContentEventListener(xEvents.get());
    // Leaves a change waiting to be saved, which the newer file must then displace.
    ASSERT_EQ(
        writeKey(m_aURL.pContent, u"URL", Any(String(u"file:///unsaved"))), DesktopContent::propOk);
    m_aTree.writeFile("b.url", "[InternetShortcut]\r\nURL=file:///new\r\n");
    // Within the second the file was read in: only the finer part of its time tells.
    const struct timeval aTimes[2] = { { 500000, 5 }, { 500000, 5 } };
    // Writing the file gave it a current time. This sets it to 500000 seconds and 5 microseconds,
    // so a comparison in whole seconds would see no change.
    ASSERT_EQ(::lutimes(m_aPath.c_str(), aTimes), 0);
    letTimePass();
    m_aURL.pContent->updateMembers();
    EXPECT_EQ(xEvents->actions(), std::vector<Int32> { 4 });
    EXPECT_EQ(read(m_aURL.pContent, nTargetURL), u"file:///new");
    // The new file has no Title. The old value must go and not be mixed with the keys just read.
    EXPECT_EQ(read(m_aURL.pContent, nTitle), u"");
    m_aURL.pContent->removeContentEventListener(xEvents.get());
    m_aURL.pContent->dispose();
    // The unsaved URL was dropped when the file was read again, so dispose must not bring it back.
    EXPECT_EQ(m_aTree.readFile("b.url"), "[InternetShortcut]\r\nURL=file:///new\r\n");
}

TEST_F(URLContentTest, ReplacesTheBytesAsAFileDoesAndReadsThemAgain)
{
    Reference<ReadingSink> xSink = new ReadingSink;
    Reference<ucb::XCommandTask> xTask = run(m_aURL.pContent, 1, openArgument(1, xSink.get()));
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    ASSERT_TRUE(xSink->m_xStream.is());
    EXPECT_EQ(readAll(xSink->m_xStream), aBookmark);

    xTask = run(m_aURL.pContent, 6,
        Any(Reference<io::XInputStream>(new BytesInput("[InternetShortcut]\nURL=file:///in\n"))),
        new ScriptedEnvironment);
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    // Read without a call of updateMembers: the command itself has to make the content take in the
    // new bytes.
    EXPECT_EQ(read(m_aURL.pContent, nTargetURL), u"file:///in");
}

// What happens to a bookmark between reading and saving; each time the save
// must leave the disk as the disturbance left it.
TEST_F(URLContentTest, SaveNeverOverwritesOrRecreatesWhatChangedOnDisk)
{
    struct Case {
        const char* pName;
        std::function<void(const std::string&)> aDisturb;
        bool bExists;
        // Compared only when bExists is set; the empty strings of the other cases are not looked
        // at.
        const char* pLeft;
    };
    const Case aCases[] = {
        { "changed",
            [this](const std::string& rName) {
                m_aTree.writeFile(rName, "[InternetShortcut]\r\nURL=theirs\r\n");
            },
            true, "[InternetShortcut]\r\nURL=theirs\r\n" },
        { "removed", [this](const std::string& rName) { ::unlink(m_aTree.path(rName).c_str()); },
            false, "" },
        { "renamed",
            [this](const std::string& rName) {
                ::rename(m_aTree.path(rName).c_str(), m_aTree.path(rName + ".moved").c_str());
            },
            false, "" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        const std::string aName = std::string(rCase.pName) + ".url";
        m_aTree.writeFile(aName, aBookmark);
        DesktopContent::ContentEntry aURL = create(m_aTree.path(aName));
        // Gives dispose something to save. Without a pending key, an untouched disk would prove
        // nothing.
        ASSERT_EQ(writeKey(aURL.pContent, u"URL", Any(String(u"ours"))), DesktopContent::propOk);
        rCase.aDisturb(aName);
        aURL.pContent->dispose();
        // For the removed and the renamed file this is the whole check: saving must not create the
        // old path anew.
        ASSERT_EQ(exists(m_aTree.path(aName)), rCase.bExists);
        if (rCase.bExists) {
            EXPECT_EQ(m_aTree.readFile(aName), rCase.pLeft);
        }
    }
}

TEST_F(URLContentTest, FileThatWasNotReadIsNeverWrittenBack)
{
    // Without a connector the file is not read; a pipe is not even opened.
    const std::string aUnread = m_aTree.writeFile("unread.url", aBookmark);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here; a content that tried would hang the test.
    const std::string aPipe = m_aTree.path("pipe.url");
    ASSERT_EQ(::mkfifo(aPipe.c_str(), 0600), 0);
    DesktopContent::ContentEntry aUnreadEntry
        = DesktopContent::createDesktopContent(u16(aUnread), {});
    DesktopContent::ContentEntry aPipeEntry = create(aPipe);
    // Too large to be a bookmark: not read either.
    const std::string aLarge = aBookmark + std::string(2 << 20, 'x');
    DesktopContent::ContentEntry aLargeEntry = create(m_aTree.writeFile("large.url", aLarge));
    ASSERT_TRUE(aUnreadEntry.is() && aPipeEntry.is() && aLargeEntry.is());
    EXPECT_EQ(read(aPipeEntry.pContent, nTargetURL), u"");
    EXPECT_EQ(read(aLargeEntry.pContent, nTargetURL), u"");
    for (auto* pEntry : { &aUnreadEntry, &aPipeEntry, &aLargeEntry }) {
        pEntry->pContent->dispose();
        *pEntry = {};
    }

    EXPECT_EQ(m_aTree.readFile("unread.url"), aBookmark);
    EXPECT_EQ(m_aTree.readFile("large.url"), aLarge);
    struct stat aStatus { };
    // lstat looks at the path itself. A save that had put a regular file in the pipe's place would
    // show here.
    ASSERT_EQ(::lstat(aPipe.c_str(), &aStatus), 0);
    EXPECT_TRUE(S_ISFIFO(aStatus.st_mode));
}

TEST_F(URLContentTest, SearchFollowsAFileBookmarkToItsFolder)
{
    m_aTree.writeFile("dir/inside.txt", "");
    DesktopContent::ContentEntry aFolder = create(m_aTree.path("dir"));
    // Gives the folder its members before the search, as inside.txt is to be found through them.
    folder(aFolder)->updateMembers();
    m_aTree.writeFile(
        "to-dir.url", "[InternetShortcut]\r\nURL=" + url(m_aTree.path("dir")) + "\r\n");
    DesktopContent::ContentEntry aURL = create(m_aTree.path("to-dir.url"));
    for (bool bFollow : { false, true }) {
        EXPECT_EQ(searchedNames(aURL.pContent, plixo::SearchRecursion::DEEP, bFollow),
            bFollow ? (std::vector<std::string> { "dir", "inside.txt", "to-dir.url" })
                    : (std::vector<std::string> { "to-dir.url" }));
    }
}

} // namespace
} // namespace com::kel::vona::test

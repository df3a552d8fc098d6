// The children a folder's reading makes from the directory's entry types:
// the same kinds and values as children made from their status, the status
// read only when something first needs it, and the refresh rule counted from
// that reading; a large directory's children take theirs with the reading.
#include "content/DesktopHandles.hpp"
#include "provider/kinds/KindsFixture.hpp"
#include "support/PropertyChangeRecorder.hpp"

#include <functional>
#include <typeinfo>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

using namespace hierarchy; // the property handles

class FolderChildStatusTest : public KindsTest {
protected:
    FolderChildStatusTest() { m_aDir = m_aTree.makeDir("f"); }

    // The folder, read once (its children made), kept for the test.
    DesktopFolderContent* readFolder()
    {
        m_aFolder = create(m_aDir);
        DesktopFolderContent* pFolder = folder(m_aFolder);
        pFolder->updateMembers();
        return pFolder;
    }
    DesktopContent::ContentEntry child(const std::string& rName)
    {
        return DesktopContent::findDesktopContent(u16(m_aDir + "/" + rName));
    }
    static Any read(DesktopContent* pContent, Int32 nHandle)
    {
        Any aValue;
        EXPECT_EQ(pContent->getProperty(nHandle, aValue, nullptr), DesktopContent::propOk);
        return aValue;
    }
    static Int64 sizeOf(DesktopContent* pContent) { return read(pContent, nSize).get<Int64>(); }

    std::string m_aDir;
    DesktopContent::ContentEntry m_aFolder;
};

TEST_F(FolderChildStatusTest, ChildrenAreWhatTheirStatusWouldMakeThem)
{
    // The same entries in two folders: those of f made by f's reading, those
    // of g one by one from their paths' status, as a lookup by path makes them.
    for (const std::string aFolder : { "f", "g" }) {
        m_aTree.writeFile(aFolder + "/empty.txt", "");
        m_aTree.writeFile(aFolder + "/note.txt", "some text");
        m_aTree.writeFile(
            aFolder + "/app.desktop", "[Desktop Entry]\nType=Application\nName=Player\n");
        m_aTree.writeFile(aFolder + "/mark.url", "[InternetShortcut]\nURL=file:///\n");
        m_aTree.writeFile(aFolder + "/.hidden", "x");
        m_aTree.makeDir(aFolder + "/sub");
        ASSERT_EQ(::symlink("note.txt", m_aTree.path(aFolder + "/link").c_str()), 0);
        ASSERT_EQ(::mkfifo(m_aTree.path(aFolder + "/pipe").c_str(), 0600), 0);
        ASSERT_EQ(::chmod(m_aTree.path(aFolder + "/note.txt").c_str(), 0444), 0);
    }
    readFolder();
    for (const char* pName :
        { "empty.txt", "note.txt", "app.desktop", "mark.url", ".hidden", "sub", "link", "pipe" }) {
        const DesktopContent::ContentEntry aRead = child(pName);
        const DesktopContent::ContentEntry aAlone = create(m_aTree.path(std::string("g/") + pName));
        ASSERT_TRUE(aRead.is() && aAlone.is()) << pName;
        EXPECT_EQ(typeid(*aRead.pContent), typeid(*aAlone.pContent)) << pName;
        EXPECT_EQ(aRead.pContent->getContentType(), aAlone.pContent->getContentType()) << pName;
        for (const Int32 nHandle :
            { nTitle, nIsFolder, nIsDocument, nIsReadonly, nIsHidden, nSize })
            EXPECT_EQ(read(aRead.pContent, nHandle), read(aAlone.pContent, nHandle))
                << pName << ", property " << nHandle;
    }
}

TEST_F(FolderChildStatusTest, TheStatusIsReadWhenFirstNeeded)
{
    // Each way of needing the status: a property that shows it, the type
    // (an empty file has its own), the status itself, a listener of changes.
    // Until then the file may change: what is shown is the status at that need.
    struct Case {
        const char* pNeed;
        std::function<void(DesktopContent*)> fNeed;
    } const aCases[] = {
        { "Size", [](DesktopContent* p) { EXPECT_EQ(sizeOf(p), 5); } },
        { "DateModified", [](DesktopContent* p) { read(p, nDateModified); } },
        { "IsReadonly", [](DesktopContent* p) { read(p, nIsReadonly); } },
        { "content type",
            [](DesktopContent* p) { EXPECT_NE(p->getContentType(), u"application/x-zerosize"); } },
        { "status", [](DesktopContent* p) { EXPECT_EQ(p->getStat().st_size, 5); } },
        { "listener",
            [](DesktopContent* p) {
                Reference<PropertyChangeRecorder> xRecorder = new PropertyChangeRecorder;
                p->addPropertiesChangeListener({}, xRecorder.get());
            } },
    };
    for (const Case& rCase : aCases) {
        const std::string aName = std::string(rCase.pNeed) + ".txt";
        const std::string aPath = m_aTree.writeFile("f/" + aName, "");
        readFolder();
        const DesktopContent::ContentEntry aChild = child(aName);
        ASSERT_TRUE(aChild.is()) << rCase.pNeed;
        // The title needs no status.
        EXPECT_EQ(read(aChild.pContent, nTitle).get<String>(), u16(aName));
        m_aTree.writeFile("f/" + aName, "12345");
        g_nNow += 2;
        rCase.fNeed(aChild.pContent);
        EXPECT_EQ(sizeOf(aChild.pContent), 5) << rCase.pNeed;

        // The refresh interval counts from that reading, not from the listing.
        m_aTree.writeFile("f/" + aName, "1234567");
        g_nNow += 4;
        EXPECT_EQ(sizeOf(aChild.pContent), 5) << rCase.pNeed << ": 4 seconds after the reading";
        g_nNow += 1;
        EXPECT_EQ(sizeOf(aChild.pContent), 7) << rCase.pNeed << ": 5 seconds after the reading";
        m_aFolder = {};
    }
}

TEST_F(FolderChildStatusTest, AStatusThatCannotBeReadGivesNoValue)
{
    // The folder's place taken by a link to itself: looking the file up
    // fails, and not because it is gone. Its values stay unknown, not zero,
    // and it is not reported deleted; back in place, it is read.
    const std::string aPath = m_aTree.writeFile("f/note.txt", "some text");
    readFolder();
    const DesktopContent::ContentEntry aChild = child("note.txt");
    ASSERT_TRUE(aChild.is());
    Reference<EventRecorder> xEvents = new EventRecorder;
    aChild.pContent->addContentEventListener(xEvents.get());
    const std::string aAside = m_aTree.path("aside");
    ASSERT_EQ(::rename(m_aDir.c_str(), aAside.c_str()), 0);
    ASSERT_EQ(::symlink(m_aDir.c_str(), m_aDir.c_str()), 0);
    for (const Int32 nHandle : { nSize, nDateModified, nIsReadonly }) {
        Any aValue;
        EXPECT_EQ(
            aChild.pContent->getProperty(nHandle, aValue, nullptr), DesktopContent::propFailed)
            << "property " << nHandle;
    }
    EXPECT_TRUE(xEvents->actions().empty());
    ASSERT_EQ(::unlink(m_aDir.c_str()), 0);
    ASSERT_EQ(::rename(aAside.c_str(), m_aDir.c_str()), 0);
    EXPECT_EQ(sizeOf(aChild.pContent), 9);
}

TEST_F(FolderChildStatusTest, ALargeDirectoryTakesItsChildrenStatusesWhenRead)
{
    // Read on helpers, relative to the open directory: every child has the
    // status of the reading, whatever happens before its first need.
    for (int n = 0; n < 600; ++n)
        m_aTree.writeFile("f/file-" + std::to_string(n), "");
    readFolder();
    for (const int n : { 0, 599 }) {
        const std::string aName = "file-" + std::to_string(n);
        m_aTree.writeFile("f/" + aName, "12345");
        const DesktopContent::ContentEntry aChild = child(aName);
        ASSERT_TRUE(aChild.is()) << aName;
        EXPECT_EQ(sizeOf(aChild.pContent), 0) << aName << ": as read with the directory";
        EXPECT_EQ(aChild.pContent->getContentType(), u"application/x-zerosize") << aName;
    }
}

TEST_F(FolderChildStatusTest, AFileGoneBeforeItsStatusWasNeededIsReportedDeleted)
{
    // Gone at the first need, or unneeded until the first refresh: either way
    // its first look at the disk reports it deleted, once.
    for (const bool bNeeded : { true, false }) {
        const std::string aName = bNeeded ? "needed.txt" : "unneeded.txt";
        const std::string aPath = m_aTree.writeFile("f/" + aName, "x");
        readFolder();
        const DesktopContent::ContentEntry aChild = child(aName);
        ASSERT_TRUE(aChild.is());
        Reference<EventRecorder> xEvents = new EventRecorder;
        aChild.pContent->addContentEventListener(xEvents.get());
        ASSERT_EQ(::unlink(aPath.c_str()), 0);
        if (bNeeded) {
            // A status never read and gone: no value.
            Any aSize;
            EXPECT_EQ(
                aChild.pContent->getProperty(nSize, aSize, nullptr), DesktopContent::propFailed);
        } else {
            read(aChild.pContent, nTitle);
            EXPECT_TRUE(xEvents->actions().empty()) << "no look at the disk within the interval";
            g_nNow += 5;
            read(aChild.pContent, nTitle);
        }
        EXPECT_EQ(xEvents->actions(), (std::vector<Int32> { ucb::ContentAction::DELETED }))
            << aName;
        Any aSize;
        aChild.pContent->getProperty(nSize, aSize, nullptr);
        EXPECT_EQ(xEvents->actions().size(), 1u) << aName;
        m_aFolder = {};
    }
}

} // namespace
} // namespace com::kel::vona::test

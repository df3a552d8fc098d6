// Creating files and folders inside a folder, and what is refused.
#include "provider/kinds/KindsFixture.hpp"

#include <unistd.h>

namespace com::kel::vona::test {
namespace {

// Command handle of insert. It is run on the new content, not on the folder that is to hold it.
constexpr Int32 nInsert = 6;

// Creates files and folders inside f and checks the disk, the folder's events and the errors
// raised. A test asks the folder for a new content, names it and runs insert on it, and only the
// insert gives it an identifier and a place on disk. named() does the first two steps, while the
// recorder and the scripted environment collect what the insert reports. Both are shared within a
// test, so loops over several cases clear the environment's requests before each one.
class FolderCreationTest : public KindsTest {
protected:
    FolderCreationTest()
    {
        m_aDir = m_aTree.makeDir("f");
        m_aFolder = create(m_aDir);
        m_aFolder.pContent->addContentEventListener(m_xEvents.get());
        // Reads f while it is still empty, so the events recorded later come from what the test
        // does.
        folder(m_aFolder)->updateMembers();
    }

    DesktopFolderContent* parent()
    {
        // Holds because m_aDir is a directory, for which create() gives a folder content.
        return static_cast<DesktopFolderContent*>(m_aFolder.pContent);
    }

    // Steps one and two: a new content of the kind, named.
    Reference<ucb::XContent> named(Int32 nAttributes, const std::string& rName)
    {
        Reference<ucb::XContent> xNew = parent()->createNewContent({ u"", nAttributes });
        // Property 2 takes any name, even "" or "../escape". Whether it can be used is decided by
        // the insert.
        EXPECT_EQ(
            contentOf(xNew)->setProperty(2, Any(u16(rName)), nullptr), DesktopContent::propOk);
        return xNew;
    }

    static DesktopContent* contentOf(const Reference<ucb::XContent>& xContent)
    {
        // Gives null for a content of another class, and for an empty reference.
        return dynamic_cast<DesktopContent*>(xContent.get());
    }

    static Any streamOf(const std::string& rData)
    {
        return Any(Reference<io::XInputStream>(new BytesInput(rData)));
    }

    std::string m_aDir;
    DesktopContent::ContentEntry m_aFolder;
    Reference<EventRecorder> m_xEvents = new EventRecorder;
    Reference<ScriptedEnvironment> m_xEnvironment = new ScriptedEnvironment;
};

TEST_F(FolderCreationTest, CreatableContentsAreFileThenFolder)
{
    // Asked twice, as the second answer must be the same as the first.
    for (int nCall = 0; nCall < 2; ++nCall) {
        const auto aInfo = parent()->queryCreatableContentsInfo();
        ASSERT_EQ(aInfo.getLength(), 2);
        EXPECT_EQ(aInfo[0], (ucb::ContentInfo { u"application/vnd.kel.tamberlink.fsys-file", 0 }));
        EXPECT_EQ(
            aInfo[1], (ucb::ContentInfo { u"application/vnd.kel.tamberlink.fsys-folder", 1 }));
    }
}

TEST_F(FolderCreationTest, OnlyAttributesChooseTheKind)
{
    // The type says folder but the attributes say 0, and a file comes out.
    const Reference<ucb::XContent> xFile
        = parent()->createNewContent({ u"application/vnd.kel.tamberlink.fsys-folder", 0 });
    EXPECT_NE(dynamic_cast<DesktopFileContent*>(xFile.get()), nullptr);
    const Reference<ucb::XContent> xFolder = parent()->createNewContent({ u"", 1 });
    // Attributes of 1 make a folder even with no type given.
    EXPECT_NE(dynamic_cast<DesktopFolderContent*>(xFolder.get()), nullptr);
    // Attributes that are neither 0 nor 1 give an empty reference, however valid the type is.
    EXPECT_FALSE(
        parent()->createNewContent({ u"application/vnd.kel.tamberlink.fsys-file", 2 }).is());

    // Not real: no identifier, not registered, the folder is its parent.
    EXPECT_FALSE(xFile->getIdentifier().is());
    EXPECT_EQ(contentOf(xFile)->getParent().pContent, parent());
    EXPECT_TRUE(m_xEvents->events().empty());
}

TEST_F(FolderCreationTest, FourStepsMakeAFolder)
{
    const Reference<ucb::XContent> xNew = named(1, "made");
    // A folder has no data, so the insert gets an empty argument.
    Reference<ucb::XCommandTask> xTask = run(contentOf(xNew), nInsert, {}, m_xEnvironment.get());

    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    struct stat aStat { };
    // lstat does not follow links, so the entry itself has to be a directory.
    ASSERT_EQ(::lstat(m_aTree.path("f/made").c_str(), &aStat), 0);
    EXPECT_TRUE(S_ISDIR(aStat.st_mode));
    EXPECT_EQ(xNew->getIdentifier()->getContentIdentifier(), u16(url(m_aTree.path("f/made"))));
    ASSERT_EQ(m_xEvents->events().size(), 1U);
    EXPECT_EQ(m_xEvents->events()[0].Action, ucb::ContentAction::INSERTED);
    // The folder reports the very object the client was given, not a second one made from the
    // disk.
    EXPECT_TRUE(m_xEvents->events()[0].Content == xNew);
    // The one object for its path: found, not made a second time.
    EXPECT_TRUE(create(m_aTree.path("f/made")).xContent == xNew);
    EXPECT_TRUE(contentOf(xNew)->isFolder());
}

TEST_F(FolderCreationTest, FourStepsMakeAFileAndWriteIt)
{
    const Reference<ucb::XContent> xNew = named(0, "a.txt");
    // For a file the insert's argument is the stream whose bytes become its contents.
    Reference<ucb::XCommandTask> xTask
        = run(contentOf(xNew), nInsert, streamOf("hello"), m_xEnvironment.get());

    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(m_aTree.readFile("f/a.txt"), "hello");
    // The mask 0111 covers the execute bits of owner, group and others.
    EXPECT_EQ(lstatOf(m_aTree.path("f/a.txt")).st_mode & 0111, 0U) << "documents are not programs";
    EXPECT_EQ(m_xEvents->actions(), (std::vector<Int32> { 0 }));
    EXPECT_TRUE(create(m_aTree.path("f/a.txt")).xContent == xNew);
    // The content took the new file's status.
    EXPECT_EQ(contentOf(xNew)->getFileType(), static_cast<mode_t>(S_IFREG));
    // An insert that succeeds has nothing to ask or report.
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

// Both kinds are tried against an existing file and an existing directory. A folder is not merged
// into the directory of that name, and a file does not overwrite.
TEST_F(FolderCreationTest, ExistingNameIsNeverTakenOver)
{
    m_aTree.makeDir("f/dir");
    m_aTree.writeFile("f/file", "keep me");
    for (const auto& [nAttributes, aName] : std::vector<std::pair<Int32, std::string>> {
             { 1, "dir" }, { 0, "file" }, { 1, "file" }, { 0, "dir" } }) {
        SCOPED_TRACE(aName + (nAttributes ? " as folder" : " as file"));
        // Without this, codes() would also hold the errors of the earlier rounds.
        m_xEnvironment->m_aRequests.clear();
        const Reference<ucb::XContent> xNew = named(nAttributes, aName);
        Reference<ucb::XCommandTask> xTask
            = run(contentOf(xNew), nInsert, streamOf("new"), m_xEnvironment.get());

        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
        EXPECT_EQ(m_xEnvironment->codes(),
            (std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::ALREADY_EXISTING }));
        // A refused content stays unreal: it has no identifier, and its path is still the bare
        // name instead of a full one.
        EXPECT_FALSE(xNew->getIdentifier().is());
        EXPECT_EQ(contentOf(xNew)->getPath(), u16(aName));
    }
    EXPECT_EQ(m_aTree.readFile("f/file"), "keep me");
    EXPECT_TRUE(m_xEvents->events().empty());
}

// Refused are the empty name, the two dot entries and names with a slash, as each of them would
// mean something other than a new entry directly in f.
TEST_F(FolderCreationTest, NameMustStayInsideTheFolder)
{
    for (const std::string& rName :
        std::vector<std::string> { "", ".", "..", "sub/x", "../escape" }) {
        for (Int32 nAttributes : { 0, 1 }) {
            // The quotes make the empty name visible in a failure message.
            SCOPED_TRACE("'" + rName + "'");
            m_xEnvironment->m_aRequests.clear();
            const Reference<ucb::XContent> xNew = named(nAttributes, rName);
            Reference<ucb::XCommandTask> xTask
                = run(contentOf(xNew), nInsert, streamOf("x"), m_xEnvironment.get());
            EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
            EXPECT_EQ(m_xEnvironment->codes(),
                (std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::INVALID_PARAMETER }));
            EXPECT_FALSE(xNew->getIdentifier().is());
        }
    }
    // Seen from f, "../escape" would land beside it at the top of the tree, so that is where to
    // look.
    EXPECT_FALSE(exists(m_aTree.path("escape")));
    EXPECT_TRUE(m_xEvents->events().empty());
}

TEST_F(FolderCreationTest, FailedCreationDropsTheContentFromThePendingList)
{
    m_aTree.makeDir("f/dir");
    const Reference<ucb::XContent> xNew = named(1, "dir");
    // Fails because f/dir exists, and the folder then drops the content from its pending list.
    run(contentOf(xNew), nInsert, {}, m_xEnvironment.get());
    // A second insert finds nothing to make real: aborted without asking again.
    m_xEnvironment->m_aRequests.clear();
    // Takes the obstacle away. If the content were still pending, the next insert would succeed
    // and make the directory.
    ASSERT_EQ(::rmdir(m_aTree.path("f/dir").c_str()), 0);
    Reference<ucb::XCommandTask> xTask = run(contentOf(xNew), nInsert, {}, m_xEnvironment.get());
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
    EXPECT_FALSE(xNew->getIdentifier().is());
    EXPECT_FALSE(exists(m_aTree.path("f/dir")));
}

// A folder that already exists on disk is not pending, so insert finds nothing to make real. The
// error is NO_FILE, not ALREADY_EXISTING, and the directory stays.
TEST_F(FolderCreationTest, InsertOnARealFolderIsRefusedAsNotAFile)
{
    DesktopContent::ContentEntry aSub = create(m_aTree.makeDir("f/sub"));
    Reference<ucb::XCommandTask> xTask = run(aSub.pContent, nInsert, {}, m_xEnvironment.get());
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
    EXPECT_EQ(m_xEnvironment->codes(), std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::NO_FILE });
    EXPECT_TRUE(exists(m_aTree.path("f/sub")));
}

} // namespace
} // namespace com::kel::vona::test

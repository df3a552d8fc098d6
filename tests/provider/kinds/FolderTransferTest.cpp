#include "provider/kinds/KindsFixture.hpp"

#include <unistd.h>

namespace com::kel::vona::test {
namespace {

constexpr Int32 nTransfer = 9;

class FolderTransferTest : public KindsTest {
protected:
    FolderTransferTest()
    {
        m_aFrom = m_aTree.makeDir("from");
        m_aTo = m_aTree.makeDir("to");
        m_aSource = m_aTree.writeFile("from/item.txt", "data");
        m_aTarget = create(m_aTo);
        m_aTarget.pContent->addContentEventListener(m_xToEvents.get());
        folder(m_aTarget)->updateMembers();
    }

    static Any transferInfo(
        const std::string& rSourceUrl, const std::string& rTitle, bool bMove = true)
    {
        plixo::TransferInfo aInfo;
        aInfo.MoveData = bMove;
        aInfo.SourceURL = u16(rSourceUrl);
        aInfo.NewTitle = u16(rTitle);
        aInfo.NameClash = 1;
        return Any(aInfo);
    }

    Reference<ucb::XCommandTask> transfer(const Any& rArgument)
    {
        return run(m_aTarget.pContent, nTransfer, rArgument, m_xEnvironment.get());
    }

    std::string m_aFrom;
    std::string m_aTo;
    std::string m_aSource;
    DesktopContent::ContentEntry m_aTarget;
    Reference<EventRecorder> m_xToEvents = new EventRecorder;
    Reference<ScriptedEnvironment> m_xEnvironment = new ScriptedEnvironment;
};

TEST_F(FolderTransferTest, EveryFailureRaisesTheOneRequestAndMovesNothing)
{
    m_aTree.writeFile("to/taken", "other");
    const std::vector<std::pair<std::string, Any>> aCases = {
        { "argument of another type", Any(u16(url(m_aSource))) },
        { "no argument", Any() },
        { "copy instead of move", transferInfo(url(m_aSource), "copy", false) },
        { "scheme in capitals", transferInfo("FILE://" + m_aSource, "upper") },
        { "another scheme", transferInfo("ftp://" + m_aSource, "ftp") },
        { "existing target", transferInfo(url(m_aSource), "taken") },
        { "empty title", transferInfo(url(m_aSource), "") },
        { "dot", transferInfo(url(m_aSource), ".") },
        { "dot dot", transferInfo(url(m_aSource), "..") },
        { "title with a slash", transferInfo(url(m_aSource), "../elsewhere") },
        { "missing source", transferInfo(url(m_aTree.path("from/none")), "none") },
    };
    // From the tree, a host part read as a relative path would find the item.
    char aCwd[4096];
    ASSERT_NE(::getcwd(aCwd, sizeof aCwd), nullptr);
    ASSERT_EQ(::chdir(m_aTree.root().c_str()), 0);
    for (const auto& [aWhat, aArgument] : aCases) {
        SCOPED_TRACE(aWhat);
        m_xEnvironment->m_aRequests.clear();
        m_xEnvironment->m_aOffered.clear();
        m_xEnvironment->m_aHadContext.clear();
        EXPECT_EQ(transfer(aArgument)->getStatus(), ucb::ContentTaskStatus::ABORTED);
        ASSERT_EQ(m_xEnvironment->m_aRequests.size(), 1U);
        EXPECT_EQ(m_xEnvironment->m_aOffered, std::vector<Int32> { 1 }) << "abort only";
        const auto aRequest = m_xEnvironment->m_aRequests[0].get<ucb::InteractivePLIXOException>();
        EXPECT_EQ(aRequest.ID, 122962);
        EXPECT_EQ(aRequest.Classification, task::InteractionClassification::ERROR);
        EXPECT_EQ(aRequest.Message,
            u"Einen umständlicheren Weg, dies Ding abzuliefern, konnte man sich wohl nicht "
            u"ausdenken ?");
        EXPECT_EQ(aRequest.Arguments.getLength(), 0);
    }
    ASSERT_EQ(::chdir(aCwd), 0);
    EXPECT_EQ(m_aTree.readFile("from/item.txt"), "data");
    EXPECT_EQ(m_aTree.readFile("to/taken"), "other");
    EXPECT_FALSE(exists(m_aTree.path("elsewhere")));
    EXPECT_TRUE(m_xToEvents->events().empty());
}

TEST_F(FolderTransferTest, LiveContentMovesWithItsEvents)
{
    DesktopContent::ContentEntry aFrom = create(m_aFrom);
    Reference<EventRecorder> xFromEvents = new EventRecorder;
    aFrom.pContent->addContentEventListener(xFromEvents.get());
    folder(aFrom)->updateMembers();
    DesktopContent::ContentEntry aItem = create(m_aSource);
    Reference<EventRecorder> xItemEvents = new EventRecorder;
    aItem.pContent->addContentEventListener(xItemEvents.get());
    const String aOldId = aItem.xContent->getIdentifier()->getContentIdentifier();

    EXPECT_EQ(transfer(transferInfo(url(m_aSource), "moved.txt"))->getStatus(),
        ucb::ContentTaskStatus::DONE);

    const std::string aMoved = m_aTree.path("to/moved.txt");
    EXPECT_EQ(m_aTree.readFile("to/moved.txt"), "data");
    EXPECT_FALSE(exists(m_aSource));
    EXPECT_EQ(aItem.pContent->getPath(), u16(aMoved));
    EXPECT_EQ(aItem.xContent->getIdentifier()->getContentIdentifier(), u16(url(aMoved)));
    EXPECT_EQ(aItem.pContent->getParent().pContent, m_aTarget.pContent);

    ASSERT_EQ(xItemEvents->actions(), (std::vector<Int32> { 4 }));
    EXPECT_EQ(xItemEvents->events()[0].Id->getContentIdentifier(), aOldId);
    EXPECT_EQ(xFromEvents->actions(), (std::vector<Int32> { 0, 1 }));
    ASSERT_EQ(m_xToEvents->actions(), (std::vector<Int32> { 0 }));
    EXPECT_TRUE(m_xToEvents->events()[0].Content == aItem.xContent);

    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(m_aSource)).is());
    EXPECT_TRUE(DesktopContent::findDesktopContent(u16(aMoved)).xContent == aItem.xContent);
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

TEST_F(FolderTransferTest, FileWithoutContentObjectIsReportedAtTheNextUpdate)
{
    EXPECT_EQ(transfer(transferInfo(url(m_aSource), "moved.txt"))->getStatus(),
        ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(m_aTree.readFile("to/moved.txt"), "data");
    EXPECT_TRUE(m_xToEvents->events().empty());

    changed(m_aTo);
    letTimePass();
    folder(m_aTarget)->updateMembers();
    EXPECT_EQ(m_xToEvents->actions(), (std::vector<Int32> { 0 }));
}

TEST_F(FolderTransferTest, MovedFolderTakesItsKnownChildrenAlong)
{
    const std::string aSub = m_aTree.makeDir("from/sub");
    m_aTree.writeFile("from/sub/inner", "x");
    DesktopContent::ContentEntry aSubContent = create(aSub);
    folder(aSubContent)->updateMembers();
    DesktopContent::ContentEntry aInner = create(m_aTree.path("from/sub/inner"));

    EXPECT_EQ(transfer(transferInfo(url(aSub), "sub2"))->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(aSubContent.pContent->getPath(), u16(m_aTree.path("to/sub2")));
    EXPECT_EQ(aInner.pContent->getPath(), u16(m_aTree.path("to/sub2/inner")));
    EXPECT_TRUE(DesktopContent::findDesktopContent(u16(m_aTree.path("to/sub2/inner"))).xContent
        == aInner.xContent);
}

} // namespace
} // namespace com::kel::vona::test

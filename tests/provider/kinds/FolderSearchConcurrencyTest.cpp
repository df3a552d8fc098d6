// A deep search runs the searched folder's children on several threads: the
// matches are still reported on the task's thread, in the order one thread
// would find them.
#include "provider/kinds/KindsFixture.hpp"

#include <thread>

namespace com::kel::vona::test {
namespace {

class FolderSearchConcurrencyTest : public KindsTest {
protected:
    // The folder's children in the order the folder keeps them, as open delivers them.
    std::vector<DesktopContent::ContentEntry> delivered(DesktopContent* pFolder)
    {
        Reference<ResultCollector> xCollector = new ResultCollector;
        run(pFolder, 1, openArgument(0), {}, xCollector.get());
        std::vector<DesktopContent::ContentEntry> aChildren;
        for (const auto& xContent : xCollector->m_aContents)
            aChildren.push_back(
                create(toUtf8(xContent->getIdentifier()->getContentIdentifier()).substr(7)));
        return aChildren;
    }

    // What one thread walking the folders would report, in its order.
    void expectedMatches(DesktopContent* pFolder, std::vector<std::string>& rUrls)
    {
        for (const DesktopContent::ContentEntry& rChild : delivered(pFolder)) {
            const std::string aUrl
                = toUtf8(rChild.pContent->getIdentifier()->getContentIdentifier());
            if (aUrl.back() == '7')
                rUrls.push_back(aUrl);
            if (dynamic_cast<DesktopFolderContent*>(rChild.pContent))
                expectedMatches(rChild.pContent, rUrls);
        }
    }
};

TEST_F(FolderSearchConcurrencyTest, MatchesComeOnTheTasksThreadInTheOrderOfOneWalk)
{
    for (int nFolder = 0; nFolder < 8; ++nFolder)
        for (int nFile = 0; nFile < 20; ++nFile)
            m_aTree.writeFile(
                "top/d" + std::to_string(nFolder) + "7/f" + std::to_string(nFile), "");
    DesktopContent::ContentEntry aTop = create(m_aTree.path("top"));
    std::vector<std::string> aExpected;
    expectedMatches(aTop.pContent, aExpected);
    ASSERT_EQ(aExpected.size(), 8U * 3U); // each folder and its f7 and f17

    Reference<EventRecorder> xEvents = new EventRecorder;
    bool bElsewhere = false;
    const std::thread::id aTaskThread = std::this_thread::get_id();
    xEvents->m_aOnEvent = [&](const ucb::ContentEvent&) {
        bElsewhere = bElsewhere || std::this_thread::get_id() != aTaskThread;
    };
    aTop.pContent->addContentEventListener(xEvents.get());
    Reference<RecordingMatcher> xMatcher = new RecordingMatcher;
    xMatcher->m_fMatch = [](const std::string& rUrl) { return rUrl.back() == '7'; };
    plixo::SearchInfo aInfo;
    aInfo.Recursion = plixo::SearchRecursion::DEEP;
    Reference<ucb::XCommandTask> xTask(
        new hierarchy::DesktopCommandTask({}, {}, ucb::Command(), aTop.pContent));
    aTop.pContent->commandSearch(aInfo, aTop.pContent, xMatcher.get(),
        static_cast<hierarchy::DesktopCommandTask*>(xTask.get()));

    std::vector<std::string> aReported;
    for (const ucb::ContentEvent& rEvent : xEvents->events()) {
        EXPECT_EQ(rEvent.Action, ucb::ContentAction::SEARCH_MATCHED);
        aReported.push_back(toUtf8(rEvent.Content->getIdentifier()->getContentIdentifier()));
    }
    EXPECT_EQ(aReported, aExpected);
    EXPECT_FALSE(bElsewhere);
    aTop.pContent->removeContentEventListener(xEvents.get());
    xEvents->clear();
}

} // namespace
} // namespace com::kel::vona::test

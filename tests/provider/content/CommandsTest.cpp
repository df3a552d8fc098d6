// Command dispatch of the base, insert, search and the command info.
#include "provider/content/ContentFixture.hpp"

namespace com::kel::vona::test {
namespace {

using ucb::ContentTaskStatus;
constexpr Int32 nOpen = 1, nInsert = 6, nSearch = 10;

class CommandsTest : public ContentTest {
protected:
    // The broker member is initialised before this body runs, so each test starts with a broker on
    // offer. A test that wants none offers an empty reference under the same name.
    CommandsTest()
    {
        m_xServices->offer(aBrokerName, Reference<lang::XInterface>(m_xBroker, Query));
    }

    Reference<FakeBroker> m_xBroker = new FakeBroker;
};

// A command that does nothing for the content must not look done: the client
// hears why, with abort as the only answer, and the task ends aborted.
TEST_F(CommandsTest, HandlesTheBaseDoesNotKnowAreRefusedWithAReason)
{
    std::string aPath = m_aTree.writeFile("f", "x");
    Reference<PlainContent> xContent = plain(aPath);
    // 5 belongs to no command, nOpen is a fixed command that the base does not carry out, and -1
    // and 999 lie outside the fixed table. Each run gets a fresh environment, so the recorded
    // codes belong to one command.
    for (Int32 nHandle : { 5, nOpen, -1, 999 }) {
        Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
        EXPECT_EQ(run(xContent.get(), nHandle, {}, xEnvironment.get())->getStatus(),
            ContentTaskStatus::ABORTED)
            << nHandle;
        EXPECT_EQ(xEnvironment->codes(),
            std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::NOT_SUPPORTED })
            << nHandle;
        EXPECT_EQ(xEnvironment->m_aOffered, std::vector<Int32> { 1 }) << nHandle;
    }
    // The four refused commands must not have touched the file.
    EXPECT_EQ(m_aTree.readFile("f"), "x");
}

TEST_F(CommandsTest, InsertAbortsWhenTheContentCannotBecomeReal)
{
    struct stat aStat { };
    // The empty path keeps this content out of the registry, and PlainContent refuses
    // createAsChild, so insert has no way to put it on disk.
    Reference<PlainContent> xNew = new PlainContent(String(), m_xConnector.get(), aStat);
    EXPECT_EQ(run(xNew.get(), nInsert)->getStatus(), ContentTaskStatus::ABORTED);
    // A real content of the base kind has no data to take in.
    Reference<PlainContent> xReal = plain(m_aTree.writeFile("f", ""));
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    EXPECT_EQ(
        run(xReal.get(), nInsert, {}, xEnvironment.get())->getStatus(), ContentTaskStatus::ABORTED);
    EXPECT_EQ(
        xEnvironment->codes(), std::vector<ucb::IOErrorCode> { ucb::IOErrorCode::NOT_SUPPORTED });
}

TEST_F(CommandsTest, SearchNeedsASearchInfo)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    // An empty value, a string and a number are no SearchInfo. Such a search must end before the
    // broker is asked for a verdict and before an event is sent.
    for (const Any& rArgument : { Any(), Any(u"Title"), Any(Int32(1)) })
        run(xContent.get(), nSearch, rArgument);
    EXPECT_TRUE(xEvents->events().empty());
    EXPECT_TRUE(m_xBroker->m_aAsked.empty());
}

TEST_F(CommandsTest, AMatchIsReportedByTheOriginWithTheTaskAsSource)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    // The criterion has to arrive at the broker unchanged, but it does not decide the match: the
    // fake answers with m_bMatch whatever the term says.
    plixo::SearchInfo aInfo;
    plixo::SearchCriterium aCriterium;
    aCriterium.Terms.push_back(
        plixo::SearchTerm { u"Title", plixo::SearchOperator::EQUAL, Any(u"f"), true });
    aInfo.Criteria.push_back(aCriterium);

    aInfo.IncludeBase = false;
    run(xContent.get(), nSearch, Any(aInfo));
    EXPECT_TRUE(xEvents->events().empty()) << "the base is left out";
    // The matcher is created from the criteria even when the base is left out; it is merely not
    // asked about this content.
    EXPECT_EQ(m_xBroker->m_aCriteria, aInfo.Criteria);

    aInfo.IncludeBase = true;
    Reference<ScriptedEnvironment> xEnvironment = new ScriptedEnvironment;
    Reference<ucb::XCommandTask> xTask
        = run(xContent.get(), nSearch, Any(aInfo), xEnvironment.get());
    // Stops here if the event is missing, because the next line reads element 0.
    ASSERT_EQ(xEvents->events().size(), 1u);
    ContentEvents::Seen aMatch = xEvents->events()[0];
    EXPECT_EQ(aMatch.Action, ucb::ContentAction::SEARCH_MATCHED);
    // The source is the task and not the content, which lets a listener tell the results of one
    // search from those of another.
    EXPECT_EQ(aMatch.pSource, identityOf(xTask));
    EXPECT_EQ(aMatch.pContent, identityOf(xContent));
    EXPECT_TRUE(aMatch.Id == xContent->getIdentifier());
    // The first search left the base out, so this is the first question the matcher has been
    // asked.
    ASSERT_EQ(m_xBroker->m_aAsked.size(), 1u);
    EXPECT_TRUE(m_xBroker->m_aAsked[0] == Reference<ucb::XContent>(xContent.get()));
    // The environment given to the task has to reach the matcher as the same object, not as a
    // substitute.
    EXPECT_TRUE(m_xBroker->m_aEnvironments[0] == xEnvironment);

    // With a negative verdict the search still runs, but the number of events stays at 1.
    m_xBroker->m_bMatch = false;
    run(xContent.get(), nSearch, Any(aInfo));
    EXPECT_EQ(xEvents->events().size(), 1u);
}

TEST_F(CommandsTest, SearchWithoutABrokerEndsQuietly)
{
    m_xServices->offer(aBrokerName, {});
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    plixo::SearchInfo aInfo;
    aInfo.IncludeBase = true;
    // A missing broker counts as a search without matches: the task ends as done, unlike the
    // refused commands, which end aborted.
    EXPECT_EQ(run(xContent.get(), nSearch, Any(aInfo))->getStatus(), ContentTaskStatus::DONE);
}

TEST_F(CommandsTest, CommandInfoByNameAndHandle)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    Reference<ucb::XCommandInfo> xInfo = xContent->getCommandsInfo();
    // The content is its own command info, so both references lead to the same object.
    EXPECT_TRUE(xInfo == Reference<ucb::XContent>(xContent.get()));
    std::vector<String> aNames;
    for (const ucb::CommandInfo& rCommand : xInfo->getCommands())
        aNames.push_back(rCommand.Name);
    // The order is part of the check, since the lookup by handle below depends on which entry
    // comes first.
    EXPECT_EQ(aNames, (std::vector<String> { u"delete", u"undelete", u"search", u"insert" }));

    EXPECT_TRUE(xInfo->hasCommandByName(u"delete"));
    EXPECT_FALSE(xInfo->hasCommandByName(u"Delete"));
    EXPECT_EQ(xInfo->getCommandInfoByName(u"search").Name, u"search");
    // Asking with hasCommandByName gives a plain false for an unknown name, while fetching its
    // info throws.
    EXPECT_THROW(xInfo->getCommandInfoByName(u"Delete"), ucb::UnsupportedCommandException);
    // Every entry has the handle -1: only -1 finds one, the first.
    EXPECT_FALSE(xInfo->hasCommandByHandle(4));
    EXPECT_TRUE(xInfo->hasCommandByHandle(-1));
    EXPECT_EQ(xInfo->getCommandInfoByHandle(-1).Name, u"delete");
    // Handle 4 means delete in the root's fixed table, but this lookup compares the handles stored
    // in the entries, so it finds nothing.
    EXPECT_THROW(xInfo->getCommandInfoByHandle(4), ucb::UnsupportedCommandException);
}

} // namespace
} // namespace com::kel::vona::test

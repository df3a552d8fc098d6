// Interaction requests: I/O error codes, the continuations offered and how answers are chosen.
#include "content/DesktopContent.hpp"
#include "interaction/IOErrorCodeMapping.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "interaction/InteractionRequest.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopContent;
using ucb::IOErrorCode;

// The same bits serve as the flags passed to handleError and as the answer it returns, so they can
// be combined: 3 offers abort and retry, 15 offers all four.
enum Kind { nAbort = 1, nRetry = 2, nApprove = 4, nDisapprove = 8 };

// Which of the four a continuation is, as a flag.
int kindOf(const Reference<task::XInteractionContinuation>& xContinuation)
{
    // All four interfaces are asked instead of stopping at the first match. A continuation that
    // answered to both abort and retry would give 3 and fail the comparisons with a single kind.
    int nKinds = 0;
    if (Reference<task::XInteractionAbort>(xContinuation, Query).is())
        nKinds |= nAbort;
    if (Reference<task::XInteractionRetry>(xContinuation, Query).is())
        nKinds |= nRetry;
    if (Reference<task::XInteractionApprove>(xContinuation, Query).is())
        nKinds |= nApprove;
    if (Reference<task::XInteractionDisapprove>(xContinuation, Query).is())
        nKinds |= nDisapprove;
    return nKinds;
}

// A handler that keeps the request it was given and selects what the test says.
class ScriptedHandler : public WeakObject, public task::XInteractionHandler {
public:
    Any queryInterface(const Type& rType) override
    {
        // The handler interface is tried first; everything else is left to WeakObject.
        Any aAnswer = queryInterfaces(rType, static_cast<task::XInteractionHandler*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void handle(const Reference<task::XInteractionRequest>& xRequest) override
    {
        // The call is counted and the request kept before a possible throw, so both can be
        // inspected even when the handler fails.
        ++nCalls;
        xLastRequest = xRequest;
        if (bThrow)
            throw lang::RuntimeException(u"the user left");
        // Selects each offered continuation whose bit is set in nSelect. Several bits select
        // several continuations within one call, which is how the tests produce conflicting
        // choices; a kind that was not offered cannot be selected.
        for (const Reference<task::XInteractionContinuation>& xContinuation :
            xRequest->getContinuations())
            if (kindOf(xContinuation) & nSelect)
                xContinuation->select();
    }

    // The kinds offered to the last request, in order.
    std::vector<int> offered() const
    {
        // Asks the kept request again, so the handler must have been called at least once before.
        std::vector<int> aKinds;
        for (const Reference<task::XInteractionContinuation>& xContinuation :
            xLastRequest->getContinuations())
            aKinds.push_back(kindOf(xContinuation));
        return aKinds;
    }

    // Kinds to select, as a sum of flags; 0 returns without choosing anything.
    int nSelect = 0;
    bool bThrow = false;
    int nCalls = 0;
    Reference<task::XInteractionRequest> xLastRequest;
};

class Environment : public WeakObject, public ucb::XContentTaskEnvironment {
public:
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Reference<ucb::XContentTaskClient> getClient() override { return {}; }
    // Empty until a test sets it, which stands for an environment that has nobody to ask.
    Reference<task::XInteractionHandler> getInteractionHandler() override { return xHandler; }

    Reference<task::XInteractionHandler> xHandler;
};

// The interaction reaches the handler only through the task's environment.
class Task : public WeakObject, public ucb::XContentTask {
public:
    // The commands below do nothing and the status stays CREATED, because the interaction code is
    // given the task for the sake of its environment.
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTask*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    void start() override { }
    void execute() override { }
    void abort() override { }
    ucb::ContentTaskStatus getStatus() override { return ucb::ContentTaskStatus::CREATED; }
    Reference<ucb::XContentTaskEnvironment> getEnvironment() override { return xEnvironment; }

    // May stay empty; the answer is then abort, without a question.
    Reference<ucb::XContentTaskEnvironment> xEnvironment;
};

class InteractionTest : public ::testing::Test {
protected:
    InteractionTest()
        : m_xHandler(new ScriptedHandler)
        , m_xEnvironment(new Environment)
        , m_xTask(new Task)
    {
        // Builds the chain that handleError follows: from the task to its environment and from
        // there to the handler.
        m_xEnvironment->xHandler = m_xHandler.get();
        m_xTask->xEnvironment = m_xEnvironment.get();
    }

    // The kept request names the task, which leads back to the handler.
    ~InteractionTest() override { m_xHandler->xLastRequest.clear(); }

    Reference<ucb::XContentTask> task() const { return m_xTask.get(); }

    ucb::InteractiveIOException lastIOException() const
    {
        // Holds for requests made by handleIOError. A handler must have been asked before, and a
        // request made by handleError carries whatever value the test passed in.
        return m_xHandler->xLastRequest->getRequest().get<ucb::InteractiveIOException>();
    }

    Reference<ScriptedHandler> m_xHandler;
    Reference<Environment> m_xEnvironment;
    Reference<Task> m_xTask;
};

TEST_F(InteractionTest, SystemErrorsBecomeIOErrorCodes)
{
    // The code a handler matches; the cause in words where the code does not name it.
    const std::tuple<Int32, IOErrorCode, std::u16string> aCases[] = {
        { EPERM, IOErrorCode::INVALID_ACCESS, u"" },
        { ENOENT, IOErrorCode::NOT_EXISTING, u"" },
        { EACCES, IOErrorCode::ACCESS_DENIED, u"" },
        { EFAULT, IOErrorCode::NOT_EXISTING_PATH, u"" },
        { EEXIST, IOErrorCode::ALREADY_EXISTING, u"" },
        { EXDEV, IOErrorCode::DIFFERENT_DEVICES, u"" },
        { EISDIR, IOErrorCode::NO_FILE, u"" },
        { EINVAL, IOErrorCode::INVALID_PARAMETER, u"" },
        { EIO, IOErrorCode::GENERAL, u"input/output error" },
        { ENOSPC, IOErrorCode::GENERAL, u"no space left on device" },
        { ENAMETOOLONG, IOErrorCode::GENERAL, u"file name too long" },
        { 0, IOErrorCode::GENERAL, u"" },
        { -1, IOErrorCode::GENERAL, u"" },
    };
    for (const auto& [nError, eCode, aCause] : aCases) {
        SCOPED_TRACE(nError);
        // The mapping is checked twice, directly and through a whole request, so that both ways
        // agree on the code.
        EXPECT_EQ(hierarchy::mapSystemError(nError), eCode);
        // Abort has to be offered here: with no continuation handleIOError would not ask, and
        // there would be no request to read.
        DesktopContent::handleIOError(nError, nAbort, task());
        EXPECT_EQ(lastIOException().Code, eCode);
        // The message is filled for errors that share GENERAL, such as EIO and ENOSPC, which could
        // not be told apart otherwise. 0 and -1 are GENERAL too, but have no cause to name.
        EXPECT_EQ(lastIOException().Message, aCause);
    }
}

TEST_F(InteractionTest, IOErrorRequestDescribesTheFailure)
{
    DesktopContent::handleIOError(ENOENT, nAbort, task());

    Any aRequest = m_xHandler->xLastRequest->getRequest();
    EXPECT_EQ(aRequest.getValueTypeName(), u"com.kel.vona.ucb.InteractiveIOException");
    ucb::InteractiveIOException aException = lastIOException();
    EXPECT_EQ(aException.Code, IOErrorCode::NOT_EXISTING);
    EXPECT_TRUE(aException.Message.empty());
    EXPECT_EQ(aException.Classification, task::InteractionClassification::ERROR);
    // Compared by identity, since the context and the task are references of different interface
    // types to what must be one object.
    EXPECT_EQ(identityOf(aException.Context), identityOf(task()));
    EXPECT_EQ(m_xHandler->offered(), std::vector<int> { nAbort });
}

TEST_F(InteractionTest, OfferedContinuationsFollowTheFlagsInFixedOrder)
{
    // The expected lists are ordered, so a change in the order of the offers fails too. For
    // example, 12 is 4 + 8 and gives approve, then disapprove; 16 | 2 is 18, of which only the 2
    // counts.
    const std::pair<Int32, std::vector<int>> aCases[] = {
        { 1, { nAbort } },
        { 3, { nAbort, nRetry } },
        { 12, { nApprove, nDisapprove } },
        { 15, { nAbort, nRetry, nApprove, nDisapprove } },
        { 16 | 2, { nRetry } }, // bits beyond the four are ignored
        { 16, {} },
    };
    for (const auto& [nFlags, aOffered] : aCases) {
        SCOPED_TRACE(nFlags);
        DesktopContent::handleError(nFlags, Any(String(u"why")), task());
        EXPECT_EQ(m_xHandler->offered(), aOffered);
    }
}

TEST_F(InteractionTest, SelectionDecidesTheAnswer)
{
    // Retry wins over approve over disapprove; an abort never wins over another choice.
    const std::pair<int, Int32> aCases[] = {
        { 0, 1 },
        { nAbort, 1 },
        { nRetry, 2 },
        { nApprove, 4 },
        { nDisapprove, 8 },
        { nAbort | nRetry, 2 },
        { nRetry | nApprove, 2 },
        { nApprove | nDisapprove, 4 },
        { nAbort | nDisapprove, 8 },
        { nAbort | nRetry | nApprove | nDisapprove, 2 },
    };
    for (const auto& [nSelect, nAnswer] : aCases) {
        SCOPED_TRACE(nSelect);
        m_xHandler->nSelect = nSelect;
        // All four kinds are offered, so the selection alone decides. Selecting abort and
        // disapprove, 1 + 8, gives 8; selecting nothing gives 1, the same as abort.
        EXPECT_EQ(DesktopContent::handleError(15, Any(), task()), nAnswer);
        EXPECT_EQ(DesktopContent::handleIOError(EACCES, 15, task()), nAnswer);
    }
}

TEST_F(InteractionTest, RetryIsOnlyAnswerableWhenOffered)
{
    m_xHandler->nSelect = nRetry;
    // The handler wants to retry in both calls. Offered abort alone, it finds nothing to select
    // and the answer falls back to 1; with 3 the retry exists and the answer is 2.
    EXPECT_EQ(DesktopContent::handleIOError(ENOENT, 1, task()), 1);
    EXPECT_EQ(DesktopContent::handleIOError(ENOENT, 3, task()), 2);
}

TEST_F(InteractionTest, WithoutSomeoneToAskTheAnswerIsAbort)
{
    // A handler reached by mistake would answer 2 where retry is offered, so the expected 1 can
    // only come from not asking.
    m_xHandler->nSelect = nRetry;
    Reference<Task> xNoEnvironment(new Task);
    Reference<Environment> xNoHandler(new Environment);
    Reference<Task> xHandlerless(new Task);
    xHandlerless->xEnvironment = xNoHandler.get();

    // Breaks the chain at each link in turn: no task, a task without an environment, and an
    // environment without a handler.
    EXPECT_EQ(DesktopContent::handleError(3, Any(), {}), 1);
    EXPECT_EQ(DesktopContent::handleError(3, Any(), xNoEnvironment.get()), 1);
    EXPECT_EQ(DesktopContent::handleError(3, Any(), xHandlerless.get()), 1);
    EXPECT_EQ(DesktopContent::handleIOError(ENOENT, 3, {}), 1);
    EXPECT_EQ(DesktopContent::handleIOError(ENOENT, 3, xHandlerless.get()), 1);
    // No continuation offered: handleIOError does not ask at all.
    EXPECT_EQ(DesktopContent::handleIOError(ENOENT, 0, task()), 1);
    EXPECT_EQ(m_xHandler->nCalls, 0);
}

TEST_F(InteractionTest, HandleErrorAsksEvenWithNothingToOffer)
{
    // Differs from handleIOError, which does not ask when no flag is set. Here the handler is
    // still shown the value, and the answer is 1 because nothing could be selected.
    EXPECT_EQ(DesktopContent::handleError(0, Any(String(u"note")), task()), 1);
    EXPECT_EQ(m_xHandler->nCalls, 1);
    EXPECT_TRUE(m_xHandler->offered().empty());
    EXPECT_EQ(m_xHandler->xLastRequest->getRequest().get<String>(), u"note");
}

TEST_F(InteractionTest, HandlerFailureReachesTheCaller)
{
    // An exception from the handler must pass through to the caller; it is not turned into the
    // answer abort.
    m_xHandler->bThrow = true;
    EXPECT_THROW(DesktopContent::handleIOError(ENOENT, 1, task()), lang::RuntimeException);
}

TEST_F(InteractionTest, RequestHandsOutCopiesOfTheSameAnswers)
{
    DesktopContent::handleError(15, Any(String(u"why")), task());
    Reference<task::XInteractionRequest> xRequest = m_xHandler->xLastRequest;

    EXPECT_EQ(xRequest->getRequest(), xRequest->getRequest());
    // Two separate lists with the same four objects in them. A choice made through one list is
    // therefore visible through the other, whichever copy the handler took.
    Sequence<Reference<task::XInteractionContinuation>> aFirst = xRequest->getContinuations();
    Sequence<Reference<task::XInteractionContinuation>> aSecond = xRequest->getContinuations();
    ASSERT_EQ(aFirst.getLength(), 4);
    for (Int32 i = 0; i < 4; ++i)
        EXPECT_EQ(identityOf(aFirst[i]), identityOf(aSecond[i]));
    EXPECT_TRUE(Reference<task::XInteractionRequest>(xRequest, Query).is());
}

TEST_F(InteractionTest, ContinuationAnswersOnlyItsOwnKind)
{
    Reference<hierarchy::RetryInteraction> xRetry(new hierarchy::RetryInteraction);
    Reference<task::XInteractionContinuation> xContinuation(xRetry, Query);
    ASSERT_TRUE(xContinuation.is());
    EXPECT_EQ(kindOf(xContinuation), nRetry);
    EXPECT_FALSE(xRetry->isSelected());
    // Selecting twice leaves the continuation selected; a second call does not toggle it back.
    xContinuation->select();
    xContinuation->select();
    EXPECT_TRUE(xRetry->isSelected());
}

} // namespace
} // namespace com::kel::vona::test

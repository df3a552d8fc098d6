// The command task: running and aborting commands, waiting on pumps, failures on the worker.
#include "TaskTestSupport.hpp"

#include "component/SuperRootContent.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace com::kel::vona::test {
namespace {

using ucb::ContentTaskStatus;
using Status = ContentTaskStatus;

// A pump stand-in: the test decides when and how it reports its end.
class FakeDataControl : public WeakObject, public io::XActiveDataControl {
public:
    Any queryInterface(const Type& rType) override
    {
        // The pump's own interface is tried first, and whatever it does not answer goes on to
        // WeakObject.
        Any aAnswer = queryInterfaces(rType, static_cast<io::XActiveDataControl*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void addListener(const Reference<io::XStreamListener>& xListener) override
    {
        // The command adds the listener on the thread that runs it, often a worker, while the test
        // reads it from its own; the lock covers both sides. There is room for one listener, and a
        // later one replaces it.
        std::lock_guard aLock(m_aMutex);
        m_xListener = xListener;
    }
    void removeListener(const Reference<io::XStreamListener>& xListener) override
    {
        std::lock_guard aLock(m_aMutex);
        if (m_xListener == xListener)
            m_xListener.clear();
        // Counts the calls, including those that name a listener other than the one held, so a
        // second removal would show.
        ++m_nRemoved;
    }
    // Nothing is transferred; this merely lets waitStarted through. Commands call waitOn before
    // start, so the listener is in place once the gate is open.
    void start() override { m_aStarted.open(); }
    void terminate() override { }

    Reference<io::XStreamListener> listener() const
    {
        std::lock_guard aLock(m_aMutex);
        // Returns a reference of its own, so the listener can be called after the lock is released
        // and even if it is removed meanwhile.
        return m_xListener;
    }
    int removals() const
    {
        std::lock_guard aLock(m_aMutex);
        return m_nRemoved;
    }
    bool waitStarted() const { return m_aStarted.pass(); }

private:
    mutable std::mutex m_aMutex;
    Reference<io::XStreamListener> m_xListener;
    int m_nRemoved = 0;
    Gate m_aStarted;
};

// Runs tasks on a scripted content whose behaviour a test sets through aOnCommand, and records
// what they report. The content's destruction serves as the sign that no task is left, which takes
// the place of joining the workers.
class CommandTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat aRootStatus { };
        ASSERT_EQ(lstat("/", &aRootStatus), 0);
        m_xRoot = new hierarchy::SuperRootContent({}, aRootStatus);
        // The raw pointer is for scripting the content, the reference beside it keeps it alive.
        // Once the content is destroyed the pointer dangles, so tests copy what they still need
        // from it beforehand.
        m_pContent = new ScriptedContent;
        m_xContent = m_pContent;
        // Shared with the content, so the condition can still be waited on after the content is
        // gone.
        m_pDestroyed = std::make_shared<Condition>();
        m_pContent->signalDestruction(m_pDestroyed);
        m_xRecorder = new TaskRecorder;
    }

    Reference<ucb::XCommandTask> makeTask(const ucb::Command& rCommand)
    {
        return m_pContent->createCommandTask(rCommand, {}, m_xRecorder.get());
    }
    // With -1 as the handle, the task has to find it from the name.
    Reference<ucb::XCommandTask> makeTask() { return makeTask(ucb::Command { u"open", -1, {} }); }

    // Drops the test's own references and waits until every task holding the
    // content is gone: after that no worker runs any more.
    void waitForAllTasks(Reference<ucb::XCommandTask>& xTask)
    {
        // Taken by reference, so that the caller's own variable is emptied; a reference left there
        // would keep the task, and with it the content, alive until the wait fails.
        xTask.clear();
        m_xContent.clear();
        ASSERT_TRUE(m_pDestroyed->wait(aPatience));
    }

    // Reduces the events to pairs of old and new status; tests that care about thread or source
    // read the recorder directly.
    std::vector<std::pair<Status, Status>> statusChanges() const
    {
        std::vector<std::pair<Status, Status>> aChanges;
        for (const TaskRecorder::Event& rEvent : m_xRecorder->events())
            aChanges.emplace_back(rEvent.eOld, rEvent.eNew);
        return aChanges;
    }

    TempTree m_aTree;
    Reference<ucb::XContent> m_xRoot;
    ScriptedContent* m_pContent = nullptr;
    Reference<ucb::XContent> m_xContent;
    std::shared_ptr<Condition> m_pDestroyed;
    Reference<TaskRecorder> m_xRecorder;
};

using Changes = std::vector<std::pair<Status, Status>>;

TEST_F(CommandTaskTest, ExecuteReportsOnlyTheEndOnTheCallingThread)
{
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->execute();

    // The step from CREATED to RUNNING is not reported by a synchronous run, so the end is the
    // single event.
    EXPECT_EQ(statusChanges(), (Changes { { Status::RUNNING, Status::DONE } }));
    std::vector<TaskRecorder::Event> aEvents = m_xRecorder->events();
    EXPECT_EQ(aEvents[0].aThread, std::this_thread::get_id());
    EXPECT_EQ(aEvents[0].pSource, identityOf(xTask));
    EXPECT_EQ(xTask->getStatus(), Status::DONE);
}

TEST_F(CommandTaskTest, ExecuteRunsAgainWheneverCalled)
{
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->execute();
    xTask->execute();

    EXPECT_EQ(m_pContent->pCommands->load(), 2);
    // A second run starts from DONE, and that step to RUNNING is reported, unlike the silent
    // beginning of the first.
    EXPECT_EQ(statusChanges(),
        (Changes { { Status::RUNNING, Status::DONE }, { Status::DONE, Status::RUNNING },
            { Status::RUNNING, Status::DONE } }));
}

TEST_F(CommandTaskTest, StartTwiceRunsOneWorkerThatReportsBothSteps)
{
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->start();
    xTask->start();
    // Copied before the wait, because the content that holds the counter is destroyed by the time
    // it is read.
    auto pCommands = m_pContent->pCommands;
    waitForAllTasks(xTask);

    EXPECT_EQ(pCommands->load(), 1);
    // The worker's first report has RUNNING on both sides. A second worker would have added events
    // and raised the count of commands to 2.
    EXPECT_EQ(statusChanges(),
        (Changes { { Status::RUNNING, Status::RUNNING }, { Status::RUNNING, Status::DONE } }));
    for (const TaskRecorder::Event& rEvent : m_xRecorder->events())
        EXPECT_NE(rEvent.aThread, std::this_thread::get_id());
}

TEST_F(CommandTaskTest, AbortBeforeStartIsFinal)
{
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->abort();
    xTask->start();
    EXPECT_EQ(xTask->getStatus(), Status::ABORTED);
    auto pCommands = m_pContent->pCommands;
    waitForAllTasks(xTask);

    // Read after all tasks are gone, so a worker that started late would have been counted.
    EXPECT_EQ(pCommands->load(), 0);
    EXPECT_EQ(statusChanges(), (Changes { { Status::CREATED, Status::ABORTED } }));
}

TEST_F(CommandTaskTest, CommandThatAbortsItsTaskIsNotReportedDone)
{
    m_pContent->aOnCommand = [](const ucb::Command&, DesktopCommandTask* pTask) { pTask->abort(); };
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->execute();

    // The abort and the end of the run make one event between them, and no DONE follows.
    EXPECT_EQ(statusChanges(), (Changes { { Status::RUNNING, Status::ABORTED } }));
}

TEST_F(CommandTaskTest, CommandHandleIsResolvedFromTheName)
{
    struct Case {
        ucb::Command aCommand;
        Int32 nHandle;
    };
    const Case aCases[] = {
        { { u"open", -1, {} }, 1 }, { { u"delete", -1, {} }, 4 },
        { { u"no such command", -1, {} }, -1 },
        { { u"open", 42, {} }, 42 }, // a given handle is kept
    };
    for (const Case& rCase : aCases) {
        // Neither a handle used in the cases nor the -1 of an unknown name, so a command that did
        // not run cannot pass for one that did.
        Int32 nSeen = -2;
        // Captures a local of this round by reference. That holds because execute runs the command
        // before it returns, and the next round replaces the function.
        m_pContent->aOnCommand
            = [&](const ucb::Command& rCommand, DesktopCommandTask*) { nSeen = rCommand.Handle; };
        Reference<ucb::XCommandTask> xTask = makeTask(rCase.aCommand);
        // Checked before execute: the handle is already resolved when the task is made.
        EXPECT_EQ(xTask->getCommand().Handle, rCase.nHandle);
        EXPECT_EQ(xTask->getCommand().Name, rCase.aCommand.Name);
        xTask->execute();
        EXPECT_EQ(nSeen, rCase.nHandle);
    }
}

TEST_F(CommandTaskTest, AnswersItsInterfaces)
{
    Reference<ucb::XCommandTask> xTask = makeTask();
    EXPECT_TRUE(Reference<ucb::XContentTask>(xTask, Query).is());
    EXPECT_TRUE(Reference<io::XStreamListener>(xTask, Query).is());
    EXPECT_TRUE(Reference<lang::XEventListener>(xTask, Query).is());
    EXPECT_TRUE(Reference<lang::XWeak>(xTask, Query).is());
    // The counterpart to the queries above: an interface the task does not have must be refused.
    EXPECT_FALSE(Reference<ucb::XPropertyTask>(xTask, Query).is());
    EXPECT_EQ(xTask->getEnvironment(), Reference<ucb::XContentTaskEnvironment>(m_xRecorder.get()));
}

TEST_F(CommandTaskTest, NullEnvironmentChangesStateSilently)
{
    Reference<ucb::XCommandTask> xTask = m_pContent->createCommandTask({ u"open", -1, {} }, {}, {});
    xTask->execute();
    EXPECT_EQ(xTask->getStatus(), Status::DONE);
    EXPECT_FALSE(xTask->getEnvironment().is());
}

// The command hands its work to a pump and returns; the task's run waits for
// the pump to report its end, however it ends.
TEST_F(CommandTaskTest, WaitingCommandEndsWithItsPump)
{
    using Report = std::function<void(io::XStreamListener&)>;
    const std::pair<const char*, Report> aReports[] = {
        { "closed", [](io::XStreamListener& r) { r.closed(); } },
        { "terminated", [](io::XStreamListener& r) { r.terminated(); } },
        { "error", [](io::XStreamListener& r) { r.error(Any(String(u"broken pipe"))); } },
        { "disposing", [](io::XStreamListener& r) { r.disposing(lang::EventObject {}); } },
    };
    for (const auto& [pName, aReport] : aReports) {
        SCOPED_TRACE(pName);
        // A fresh recorder for each round, or waitFor would be satisfied by the DONE of the round
        // before.
        m_xRecorder = new TaskRecorder;
        Reference<FakeDataControl> xControl(new FakeDataControl);
        m_pContent->aOnCommand = [&](const ucb::Command&, DesktopCommandTask* pTask) {
            // Registers the task before the pump starts; the other way round, the test could pass
            // the gate and find no listener.
            pTask->waitOn(xControl.get());
            xControl->start();
        };
        Reference<ucb::XCommandTask> xTask = makeTask();
        xTask->start();
        ASSERT_TRUE(xControl->waitStarted());
        Reference<io::XStreamListener> xListener = xControl->listener();
        ASSERT_TRUE(xListener.is());
        // The task listens to the pump itself, not through a helper object. Whoever holds this
        // listener therefore holds the task.
        EXPECT_EQ(identityOf(xListener), identityOf(xTask));
        // The pump has started but not reported its end, so the task must not count as done even
        // if the command has returned.
        EXPECT_EQ(xTask->getStatus(), Status::RUNNING);

        aReport(*xListener.get());
        // All four reports lead to DONE, the error too: the task does not turn a failed pump into
        // an abort.
        ASSERT_TRUE(m_xRecorder->waitFor(Status::DONE));
        EXPECT_EQ(xControl->removals(), 1);
        EXPECT_FALSE(xControl->listener().is());
    }
}

TEST_F(CommandTaskTest, AbortWhileWaitingForThePumpStandsButTheWaitGoesOn)
{
    Reference<FakeDataControl> xControl(new FakeDataControl);
    m_pContent->aOnCommand = [&](const ucb::Command&, DesktopCommandTask* pTask) {
        pTask->waitOn(xControl.get());
        xControl->start();
    };
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->start();
    ASSERT_TRUE(xControl->waitStarted());

    xTask->abort();
    EXPECT_EQ(xTask->getStatus(), Status::ABORTED);
    Reference<io::XStreamListener> xListener = xControl->listener();
    // Still registered after the abort, so the run goes on waiting until the pump reports its end.
    ASSERT_TRUE(xListener.is());
    xListener->closed();
    // This reference is to the task itself. Left in place, it would keep the content alive and
    // waitForAllTasks would run out of patience.
    xListener.clear();
    waitForAllTasks(xTask);

    // The pump closes normally here, but the status stays ABORTED and no DONE is reported.
    EXPECT_EQ(statusChanges(),
        (Changes { { Status::RUNNING, Status::RUNNING }, { Status::RUNNING, Status::ABORTED } }));
}

TEST_F(CommandTaskTest, PumpThatEndsBeforeTheRunWaitsDoesNotBlockIt)
{
    m_pContent->aOnCommand = [](const ucb::Command&, DesktopCommandTask* pTask) {
        Reference<FakeDataControl> xControl(new FakeDataControl);
        pTask->waitOn(xControl.get());
        // Reports the end from within the command, before the run has begun to wait. The report
        // has to be remembered; otherwise execute would wait here on the test's own thread for a
        // signal already gone.
        xControl->listener()->closed();
    };
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->execute();
    EXPECT_EQ(xTask->getStatus(), Status::DONE);
}

// The client lets go of the task while its worker is still busy: the worker
// finishes, reports, and the task goes only afterwards.
TEST_F(CommandTaskTest, TaskDroppedByItsClientWhileRunningFinishes)
{
    Gate aEntered;
    Gate aProceed;
    m_pContent->aOnCommand = [&](const ucb::Command&, DesktopCommandTask*) {
        aEntered.open();
        aProceed.pass();
    };
    Reference<ucb::XCommandTask> xTask = makeTask();
    xTask->start();
    // Makes sure the worker is inside the command before the references are dropped, so the case
    // is a running task and not one still starting.
    ASSERT_TRUE(aEntered.pass());
    xTask.clear();
    // From here on the test holds neither task nor content; what the worker holds must carry both
    // to the end.
    m_xContent.clear();
    aProceed.open();

    // The gates are locals that the worker uses by reference, so the test must not return before
    // the worker is through with them.
    ASSERT_TRUE(m_pDestroyed->wait(aPatience));
    EXPECT_EQ(statusChanges(),
        (Changes { { Status::RUNNING, Status::RUNNING }, { Status::RUNNING, Status::DONE } }));
}

TEST_F(CommandTaskTest, ExceptionOnTheWorkerAbortsTheTaskAndIsTraced)
{
    // Set before the worker starts, so that the trace is on when the exception is caught.
    setenv("VONA_TRACE", "1", 1);
    m_pContent->aOnCommand = [](const ucb::Command&, DesktopCommandTask*) {
        throw std::runtime_error("disk on fire");
    };
    Reference<ucb::XCommandTask> xTask = makeTask();
    ::testing::internal::CaptureStderr();
    xTask->start();
    // The captured text is complete only when the worker has ended, so the wait comes before it is
    // fetched.
    waitForAllTasks(xTask);
    std::string aTrace = ::testing::internal::GetCapturedStderr();
    // The environment belongs to the whole process; without this, later tests would run with the
    // trace on.
    unsetenv("VONA_TRACE");

    EXPECT_NE(aTrace.find("disk on fire"), std::string::npos) << aTrace;
    EXPECT_EQ(statusChanges(),
        (Changes { { Status::RUNNING, Status::RUNNING }, { Status::RUNNING, Status::ABORTED } }));
}

TEST_F(CommandTaskTest, ExceptionOfASynchronousRunReachesTheCaller)
{
    m_pContent->aOnCommand = [](const ucb::Command&, DesktopCommandTask* pTask) {
        // The abort comes before the exception, so the test covers both at once: the caller gets
        // the exception, and the recorder still gets the one event for the abort.
        pTask->abort();
        throw lang::IllegalArgumentException();
    };
    Reference<ucb::XCommandTask> xTask = makeTask();
    // The exact type is asked for: a synchronous run passes the exception on unchanged, where the
    // worker in the test above traces it and ends as aborted.
    EXPECT_THROW(xTask->execute(), lang::IllegalArgumentException);
    EXPECT_EQ(statusChanges(), (Changes { { Status::RUNNING, Status::ABORTED } }));
}

} // namespace
} // namespace com::kel::vona::test

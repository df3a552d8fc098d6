// The property task: getting and setting values, aborting part way, polling clients.
#include "TaskTestSupport.hpp"

#include "component/SuperRootContent.hpp"
#include "support/PropertyChangeRecorder.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

using beans::PropertyState;
using ucb::ContentTaskStatus;
using ucb::PropertyTaskType;
using ucb::PropertyValueState;

// These must match the handles that the names map to: the tests ask by name with handle -1 and
// look for these numbers in the entries and as keys of aProperties.
constexpr Int32 nTitle = 1;
constexpr Int32 nFilename = 2;
constexpr Int32 nIsFolder = 4;
constexpr Int32 nDateModified = 7;
constexpr Int32 nIsHidden = 11;

// Handle -1 has the task look the name up; any other handle is taken as given. A value left out
// stays empty, which suits GET requests.
beans::PropertyValue request(const char16_t* pName, Int32 nHandle, Any aValue = {})
{
    return { pName, nHandle, std::move(aValue), PropertyState::DEFAULT_VALUE };
}

class PropertyTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat aRootStatus { };
        ASSERT_EQ(lstat("/", &aRootStatus), 0);
        m_xRoot = new hierarchy::SuperRootContent({}, aRootStatus);
        m_pContent = new ScriptedContent;
        m_xContent = m_pContent;
        // The type of each value here is the one setProperty accepts later. Only nFilename is not
        // writable, which gives the SET test a refusal that is not about type.
        m_pContent->aProperties = {
            { nTitle, { Any(String(u"report")), true } },
            { nFilename, { Any(String(u"/tmp/report.txt")), false } },
            { nIsFolder, { Any(false), true } },
            { nIsHidden, { Any(true), true } },
            { nDateModified, { Any(String(u"yesterday")), true } },
        };
        m_xBatches = new PropertyChangeRecorder;
        // No property names are given, and the SET test relies on the recorder then receiving
        // events for all properties, even for a name that maps to nothing.
        m_pContent->addPropertiesChangeListener({}, m_xBatches.get());
        m_xRecorder = new TaskRecorder;
    }

    // The recorded events name the content, which holds the recorder.
    void TearDown() override { m_xBatches->m_aBatches.clear(); }

    Reference<ucb::XPropertyTask> makeTask(
        PropertyTaskType eType, const Sequence<beans::PropertyValue>& rRequest)
    {
        return m_pContent->createPropertyTask(eType, rRequest, m_xRecorder.get());
    }

    Sequence<ucb::PropertyValueInfo> read(const Sequence<beans::PropertyValue>& rRequest)
    {
        Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::GET, rRequest);
        xTask->execute();
        return xTask->getProperties();
    }

    // Every entry answers its own name: the content's value, or an invalid
    // name without a value for a name that maps to nothing.
    void expectAnswers(const Sequence<ucb::PropertyValueInfo>& rAnswer,
        const Sequence<beans::PropertyValue>& rRequest, const String& rTitle)
    {
        ASSERT_EQ(rAnswer.getLength(), rRequest.getLength());
        for (Int32 i = 0; i < rAnswer.getLength(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rAnswer[i].Name, rRequest[i].Name);
            const Int32 nHandle = hierarchy::SuperRootContent::mapProperty(rRequest[i].Name);
            EXPECT_EQ(rAnswer[i].Handle, nHandle);
            if (nHandle == -1) {
                EXPECT_EQ(rAnswer[i].ValueState, PropertyValueState::INVALID_NAME);
                EXPECT_FALSE(rAnswer[i].Value.hasValue());
                continue;
            }
            EXPECT_EQ(rAnswer[i].ValueState, PropertyValueState::PROCESSED);
            EXPECT_EQ(rAnswer[i].Value,
                nHandle == nTitle ? Any(rTitle) : m_pContent->aProperties[nHandle].aValue);
        }
    }

    TempTree m_aTree;
    Reference<ucb::XContent> m_xRoot;
    // Not counted: valid only while m_xContent holds the same object.
    ScriptedContent* m_pContent = nullptr;
    Reference<ucb::XContent> m_xContent;
    Reference<PropertyChangeRecorder> m_xBatches;
    Reference<TaskRecorder> m_xRecorder;
};

TEST_F(PropertyTaskTest, EmptyRequestEndsWithoutTouchingTheContent)
{
    for (PropertyTaskType eType : { PropertyTaskType::GET, PropertyTaskType::SET }) {
        Reference<ucb::XPropertyTask> xTask = makeTask(eType, {});
        xTask->execute();
        EXPECT_EQ(xTask->getStatus(), ContentTaskStatus::DONE);
        EXPECT_EQ(xTask->getType(), eType);
    }
    // nAccesses counts reads and writes alike, so zero also shows that SET did not fetch any old
    // value.
    EXPECT_EQ(m_pContent->nAccesses.load(), 0);
    EXPECT_TRUE(m_xBatches->m_aBatches.empty());
}

TEST_F(PropertyTaskTest, GetFillsKnownEntriesAndMarksUnknownOnes)
{
    // The four requests cover a known name, an unknown name that carries a value, a known handle
    // under a meaningless name, and an unknown handle under a known name.
    Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::GET,
        { request(u"Title", -1), request(u"Nonsense", -1, Any(Int32(7))),
            request(u"whatever", nIsHidden), request(u"IsFolder", 99) });
    Sequence<ucb::PropertyValueInfo> aBefore = xTask->getProperties();
    ASSERT_EQ(aBefore.getLength(), 4);
    for (const ucb::PropertyValueInfo& rEntry : aBefore)
        EXPECT_EQ(rEntry.ValueState, PropertyValueState::UNPROCESSED);
    // Names are already mapped to handles when the task is made, before any entry is processed:
    // Title has become 1, while Nonsense stays at -1.
    EXPECT_EQ(aBefore[0].Handle, nTitle);
    EXPECT_EQ(aBefore[1].Handle, -1);

    xTask->execute();
    Sequence<ucb::PropertyValueInfo> aAfter = xTask->getProperties();

    EXPECT_EQ(aAfter[0].ValueState, PropertyValueState::PROCESSED);
    EXPECT_EQ(aAfter[0].State, PropertyState::DIRECT_VALUE);
    EXPECT_EQ(aAfter[0].Value.get<String>(), u"report");
    EXPECT_EQ(aAfter[1].ValueState, PropertyValueState::INVALID_NAME);
    // For an unknown property the entry keeps what the client sent, here the default state and the
    // value 7.
    EXPECT_EQ(aAfter[1].State, PropertyState::DEFAULT_VALUE);
    EXPECT_EQ(aAfter[1].Value.get<Int32>(), 7);
    // A handle given by the client is used as it is, whatever the name says.
    EXPECT_EQ(aAfter[2].ValueState, PropertyValueState::PROCESSED);
    EXPECT_TRUE(aAfter[2].Value.get<bool>());
    // Handle 99 is not -1, so the name IsFolder is not looked up. The content finds no property 99
    // and answers propUnknown, which becomes INVALID_NAME.
    EXPECT_EQ(aAfter[3].ValueState, PropertyValueState::INVALID_NAME);
    EXPECT_EQ(xTask->getStatus(), ContentTaskStatus::DONE);
    EXPECT_TRUE(m_xBatches->m_aBatches.empty());
}

TEST_F(PropertyTaskTest, SetRecordsEachOutcomeAndSendsOneBatch)
{
    // One row holds a request, the state its entry must end in, and the old and new values its
    // change event must carry.
    struct Case {
        beans::PropertyValue aRequest;
        PropertyValueState eState;
        Any aOld;
        Any aNew;
    };
    // Only the first row changes anything, so the next two report the same old and new value. The
    // filename row has the right type but is not writable: propFailed ends as INVALID_NAME too,
    // and its old value shows that the lower-case name was still matched. Nonsense has nothing to
    // read, so both its values are empty.
    const Case aCases[] = {
        { request(u"Title", -1, Any(String(u"renamed"))), PropertyValueState::PROCESSED,
            Any(String(u"report")), Any(String(u"renamed")) },
        { request(u"IsFolder", -1, Any(String(u"yes"))), PropertyValueState::INVALID_TYPE,
            Any(false), Any(false) },
        { request(u"filename", -1, Any(String(u"/elsewhere"))), PropertyValueState::INVALID_NAME,
            Any(String(u"/tmp/report.txt")), Any(String(u"/tmp/report.txt")) },
        { request(u"Nonsense", -1, Any(true)), PropertyValueState::INVALID_NAME, Any(), Any() },
    };
    Sequence<beans::PropertyValue> aRequest;
    for (const Case& rCase : aCases)
        aRequest.push_back(rCase.aRequest);

    Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::SET, aRequest);
    xTask->execute();

    Sequence<ucb::PropertyValueInfo> aEntries = xTask->getProperties();
    ASSERT_EQ(m_xBatches->m_aBatches.size(), 1u);
    const Sequence<beans::PropertyChangeEvent>& rBatch = m_xBatches->m_aBatches[0];
    // Refused entries are reported as well: four requests give four events in one batch, in
    // request order.
    ASSERT_EQ(rBatch.getLength(), 4);
    for (Int32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Case& rCase = aCases[i];
        EXPECT_EQ(aEntries[i].ValueState, rCase.eState);
        // The entry keeps the requested value; what was read goes into the event.
        EXPECT_EQ(aEntries[i].Value, rCase.aRequest.Value);
        EXPECT_EQ(rBatch[i].PropertyName, rCase.aRequest.Name);
        EXPECT_EQ(rBatch[i].PropertyHandle, aEntries[i].Handle);
        EXPECT_FALSE(rBatch[i].Further);
        EXPECT_EQ(rBatch[i].OldValue, rCase.aOld);
        EXPECT_EQ(rBatch[i].NewValue, rCase.aNew);
        EXPECT_EQ(identityOf(rBatch[i].Source), identityOf(m_xContent));
    }
    EXPECT_EQ(xTask->getStatus(), ContentTaskStatus::DONE);
}

TEST_F(PropertyTaskTest, AbortPartWayLeavesTheRestUnprocessedAndSendsOnlyWhatWasDone)
{
    // Five steps, with nTitle once more at the end. That entry must stay unprocessed although the
    // same property was set in the first step.
    const Int32 aHandles[] = { nTitle, nIsFolder, nIsHidden, nDateModified, nTitle };
    Sequence<beans::PropertyValue> aRequest;
    // Each property is set to the value it already has, so type and access checks pass and a
    // missing PROCESSED can only come from the abort. The empty name does not matter, as the
    // handle is given.
    for (Int32 nHandle : aHandles)
        aRequest.push_back(request(u"", nHandle, m_pContent->aProperties[nHandle].aValue));
    int nSets = 0;
    // The hook runs inside setProperty before the value is stored. The second call asks for the
    // abort, yet that step still completes, so two entries are processed and three are not.
    m_pContent->aOnSet = [&](Int32, DesktopPropertyTask* pTask) {
        if (++nSets == 2)
            pTask->abort();
    };

    Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::SET, aRequest);
    xTask->execute();

    Sequence<ucb::PropertyValueInfo> aEntries = xTask->getProperties();
    const PropertyValueState aExpected[] = { PropertyValueState::PROCESSED,
        PropertyValueState::PROCESSED, PropertyValueState::UNPROCESSED,
        PropertyValueState::UNPROCESSED, PropertyValueState::UNPROCESSED };
    for (Int32 i = 0; i < 5; ++i)
        EXPECT_EQ(aEntries[i].ValueState, aExpected[i]) << i;
    ASSERT_EQ(m_xBatches->m_aBatches.size(), 1u);
    ASSERT_EQ(m_xBatches->m_aBatches[0].getLength(), 2);
    EXPECT_EQ(m_xBatches->m_aBatches[0][0].PropertyHandle, nTitle);
    EXPECT_EQ(m_xBatches->m_aBatches[0][1].PropertyHandle, nIsFolder);
    EXPECT_EQ(xTask->getStatus(), ContentTaskStatus::ABORTED);
    // An aborted task must not report DONE at any time, not just at the end.
    for (const TaskRecorder::Event& rEvent : m_xRecorder->events())
        EXPECT_NE(rEvent.eNew, ContentTaskStatus::DONE);
}

// The entries of a finished task are handed out without a copy; running the
// task again changes its own entries, never a result already handed out.
TEST_F(PropertyTaskTest, AResultKeepsItsValuesWhenTheTaskRunsAgain)
{
    Reference<ucb::XPropertyTask> xTask
        = makeTask(PropertyTaskType::GET, { request(u"Title", -1) });
    xTask->execute();
    const Sequence<ucb::PropertyValueInfo> aFirst = xTask->getProperties();
    // Changed between the runs while aFirst is still held: the second run has to write "renamed"
    // without disturbing the "report" that aFirst shows.
    m_pContent->aProperties[nTitle].aValue = Any(String(u"renamed"));
    xTask->execute();
    const Sequence<ucb::PropertyValueInfo> aSecond = xTask->getProperties();
    EXPECT_EQ(aFirst[0].Value.get<String>(), u"report");
    EXPECT_EQ(aSecond[0].Value.get<String>(), u"renamed");
    EXPECT_EQ(aSecond[0].ValueState, PropertyValueState::PROCESSED);
}

// A client that reads the entries while the task runs sees each entry whole:
// before its step or after it.
TEST_F(PropertyTaskTest, PollingClientSeesWholeEntries)
{
    // The first gate tells the test that the task has reached its second step; the second gate
    // keeps the task there until the test lets it go on.
    Gate aInSecondStep;
    Gate aFinishStep;
    m_pContent->aOnGet = [&](Int32 nHandle, DesktopPropertyTask*) {
        if (nHandle == nIsFolder) {
            aInSecondStep.open();
            aFinishStep.pass();
        }
    };
    Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::GET,
        { request(u"Title", -1), request(u"IsFolder", -1), request(u"IsHidden", -1),
            request(u"DateModified", -1) });
    // The task must run on another thread here. With execute() this thread would sit in the hook,
    // waiting for a gate that it opens itself further down.
    xTask->start();
    ASSERT_TRUE(aInSecondStep.pass());

    Sequence<ucb::PropertyValueInfo> aSnapshot;
    // Polling needs its own thread, since getProperties waits for the running step and that step
    // ends only after aFinishStep opens below. aSnapshot is read only after the join, so it needs
    // no lock.
    std::thread aPoller([&] { aSnapshot = xTask->getProperties(); });
    aFinishStep.open();
    aPoller.join();
    ASSERT_TRUE(m_xRecorder->waitFor(ContentTaskStatus::DONE));

    // The poller asked during the second step, so it waited for it.
    ASSERT_EQ(aSnapshot.getLength(), 4);
    EXPECT_EQ(aSnapshot[0].ValueState, PropertyValueState::PROCESSED);
    EXPECT_EQ(aSnapshot[1].ValueState, PropertyValueState::PROCESSED);
    EXPECT_FALSE(aSnapshot[1].Value.get<bool>());
    // Checks that processed entries form an unbroken run from the front. Processed, processed,
    // unprocessed, unprocessed passes; a processed entry after an unprocessed one fails. A value
    // must be present exactly when the state says processed, or the entry was seen half written.
    bool bProcessed = true;
    for (const ucb::PropertyValueInfo& rEntry : aSnapshot) {
        bool bDone = rEntry.ValueState == PropertyValueState::PROCESSED;
        EXPECT_TRUE(bProcessed || !bDone) << "entries are processed in order";
        EXPECT_EQ(bDone, rEntry.Value.hasValue());
        bProcessed = bDone;
    }
    Sequence<ucb::PropertyValueInfo> aFinal = xTask->getProperties();
    for (const ucb::PropertyValueInfo& rEntry : aFinal)
        EXPECT_EQ(rEntry.ValueState, PropertyValueState::PROCESSED);
}

// Tasks made one after another on a thread may fill the room of an earlier
// task's entries: a result still held never changes, and every task answers
// exactly what it was asked, whatever was asked before it.
TEST_F(PropertyTaskTest, ResultsStayTheirOwnWhileLaterTasksRun)
{
    const Sequence<beans::PropertyValue> aLong { request(u"DateModified", -1),
        request(u"Title", -1), request(u"a name that maps to nothing at all", -1),
        request(u"IsHidden", -1) };
    const Sequence<beans::PropertyValue> aShort { request(u"IsFolder", -1) };
    const Sequence<ucb::PropertyValueInfo> aHeld = read(aLong);
    m_pContent->aProperties[nTitle].aValue = Any(String(u"a title longer than before"));
    for (const Sequence<beans::PropertyValue>* pRequest : { &aLong, &aShort, &aLong, &aLong })
        expectAnswers(read(*pRequest), *pRequest, u"a title longer than before");
    expectAnswers(aHeld, aLong, u"report");
}

// A client asks many contents with one request. Reading a property may run
// other tasks on the same thread, with another request or with the same one;
// and the client may change its request in place between tasks. Every task
// answers the request as it is when the task is made.
TEST_F(PropertyTaskTest, ARequestAskedAgainIsAnsweredAsItIsWhateverRunsInBetween)
{
    Sequence<beans::PropertyValue> aAsked { request(u"Title", -1), request(u"IsFolder", -1),
        request(u"a name that maps to nothing at all", -1), request(u"IsHidden", -1) };
    const Sequence<beans::PropertyValue> aOther { request(u"DateModified", -1),
        request(u"IsHidden", -1) };
    std::vector<Sequence<ucb::PropertyValueInfo>> aInner;
    bool bInside = false;
    m_pContent->aOnGet = [&](Int32 nHandle, DesktopPropertyTask*) {
        if (nHandle != nIsFolder || bInside)
            return;
        bInside = true;
        aInner.push_back(read(aOther));
        aInner.push_back(read(aAsked));
        bInside = false;
    };
    for (int nRound = 0; nRound < 3; ++nRound) {
        SCOPED_TRACE(nRound);
        aInner.clear();
        expectAnswers(read(aAsked), aAsked, u"report");
        ASSERT_EQ(aInner.size(), 2U);
        expectAnswers(aInner[0], aOther, u"report");
        expectAnswers(aInner[1], aAsked, u"report");
    }
    m_pContent->aOnGet = nullptr;
    aAsked.getArray()[1].Name = u"Filename";
    aAsked.getArray()[3].Name = u"DateModified";
    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound);
        expectAnswers(read(aAsked), aAsked, u"report");
    }
}

// Names given handles at run time are numbered in the order they come: a
// vocabulary made anew, once every content has gone with the old one, may
// give a name's number to another name. A task maps by the living one.
TEST_F(PropertyTaskTest, ANameIsMappedByTheVocabularyThatLives)
{
    // The same request is asked under both vocabularies, as a client keeps it.
    const Sequence<beans::PropertyValue> aAddedFirst { request(u"added first", -1) };
    auto handleOf = [this, &aAddedFirst](const char16_t* pName) {
        Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::GET,
            aAddedFirst[0].Name == pName ? aAddedFirst
                                         : Sequence<beans::PropertyValue> { request(pName, -1) });
        xTask->execute();
        return xTask->getProperties()[0].Handle;
    };
    hierarchy::SuperRootContent::addPropertyToMap(u"added first", -1);
    const Int32 nFirst = hierarchy::SuperRootContent::mapProperty(u"added first");
    ASSERT_GE(nFirst, 256);
    EXPECT_EQ(handleOf(u"added first"), nFirst);

    m_xBatches->m_aBatches.clear();
    m_xContent = Reference<ucb::XContent>();
    m_xRoot = Reference<ucb::XContent>();
    struct stat aRootStatus { };
    ASSERT_EQ(lstat("/", &aRootStatus), 0);
    m_xRoot = new hierarchy::SuperRootContent({}, aRootStatus);
    m_pContent = new ScriptedContent;
    m_xContent = m_pContent;
    hierarchy::SuperRootContent::addPropertyToMap(u"added at once", -1);
    hierarchy::SuperRootContent::addPropertyToMap(u"added first", -1);
    ASSERT_EQ(hierarchy::SuperRootContent::mapProperty(u"added at once"), nFirst)
        << "the vocabulary was not made anew";
    EXPECT_EQ(handleOf(u"added first"), hierarchy::SuperRootContent::mapProperty(u"added first"));
    EXPECT_EQ(handleOf(u"added at once"), nFirst);
}

// An object given as a value lives no longer than the task and its results.
TEST_F(PropertyTaskTest, AValueObjectDiesWithTheTaskAndItsResults)
{
    WeakReference<lang::XInterface> xWeak;
    {
        // TaskRecorder inherits from more than one interface, so the cast chooses the path to
        // XInterface. Any counted object would do as the value.
        Reference<lang::XInterface> xObject(
            static_cast<ucb::XContentTaskClient*>(new TaskRecorder));
        xWeak = WeakReference<lang::XInterface>(xObject);
        // Proves that the weak reference finds the object while it lives; otherwise the final
        // check would pass for no reason.
        ASSERT_TRUE(xWeak.get().is());
        // Nonsense is refused, but its entry keeps the requested value and so holds the object.
        // IsFolder is accepted, so the run covers both outcomes.
        Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::SET,
            { request(u"Nonsense", -1, Any(xObject)), request(u"IsFolder", -1, Any(true)) });
        xTask->execute();
        const Sequence<ucb::PropertyValueInfo> aResult = xTask->getProperties();
        EXPECT_EQ(aResult[0].ValueState, PropertyValueState::INVALID_NAME);
    }
    // The object, task and result references ended with the block, but m_xBatches still holds the
    // change events. The check would therefore also fail if an event had kept the refused value.
    EXPECT_FALSE(xWeak.get().is());
}

TEST_F(PropertyTaskTest, AnswersItsInterfaces)
{
    // A property task must answer for the general task interface, and must refuse the command task
    // and an unrelated listener interface.
    Reference<ucb::XPropertyTask> xTask = makeTask(PropertyTaskType::GET, {});
    EXPECT_TRUE(Reference<ucb::XContentTask>(xTask, Query).is());
    EXPECT_FALSE(Reference<ucb::XCommandTask>(xTask, Query).is());
    EXPECT_FALSE(Reference<io::XStreamListener>(xTask, Query).is());
}

} // namespace
} // namespace com::kel::vona::test

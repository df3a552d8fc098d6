// The property task: reads or writes a batch of properties of its content.
#include "tasks/DesktopPropertyTask.hpp"

#include "component/DesktopVocabulary.hpp"
#include "content/DesktopContent.hpp"
#include "content/SharedPath.hpp"

#include <com/kel/vona/util.hpp>
#include <vona/Thread.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace com::kel::vona::hierarchy {

using ucb::PropertyValueState;

namespace {

// Only plain data is kept beyond a task: what is kept lengthens no object's
// life. A value kept inline holds none; of the shared ones, only strings and
// dates are plain.
bool isPlainData(const Any& rValue)
{
    if (rValue.isKeptInline())
        return true;
    const TypeClass eClass = rValue.getValueTypeClass();
    return eClass == TypeClass::STRING
        || (eClass == TypeClass::STRUCT && rValue.has<util::DateTime>());
}

bool isPlainEntry(const ucb::PropertyValueInfo& rEntry) { return isPlainData(rEntry.Value); }

// The handles that this thread found for the names of its last requests, by
// their places: a client that asks many contents for the same names by name
// (a search's matcher) would otherwise take the vocabulary's two locks and
// hash each name once a content. Only handles found are kept (a name unknown
// now may be added later), only for the first places, and only while the
// vocabulary that gave them lives: one lives at a time, and every living
// content holds it, so a live one is the asking content's. A name keeps its
// handle for the vocabulary's life. Each time a thread takes up a vocabulary
// it draws a number no other taking-up has: entries found under that number
// on this thread may trust their handles while it lives, and entries made on
// another thread (a task may end on its worker) never match.
struct FoundHandles {
    static constexpr std::size_t MAX_PLACES = 16;
    std::weak_ptr<DesktopVocabulary> pVocabulary;
    unsigned nTakenUp = 0;
    std::vector<std::pair<String, Int32>> aByPlace;
};

// The memory of one task, kept for the next.
struct SpareBlock {
    void* pBlock = nullptr;
    ~SpareBlock() { ::operator delete(pBlock); }
};

// What a thread keeps from one property task to the next, reached once in
// each of a task's making, ending and freeing: each reach of a thread's
// variable from this library is a call.
struct ThreadKeep {
    // The entries of the last task that ended on this thread. The next task
    // made on it fills them anew once no result holds them any more, so that
    // a client reading the same properties of many contents finds their
    // names in place already. They go to the keeper and leave it with the
    // request they were made for, so that a task made inside another task's
    // run never pairs one task's entries with the other's request.
    DesktopPropertyTask::Entries aSpare;
    FoundHandles aFound;
    SpareBlock aBlock;
};
VONA_STATIC_TLS thread_local ThreadKeep t_aKept;
std::atomic<unsigned> g_nTakingsUp { 0 };

Int32 handleOf(FoundHandles& rFound, const String& rName, std::size_t nPlace)
{
    std::vector<std::pair<String, Int32>>& rByPlace = rFound.aByPlace;
    if (nPlace < rByPlace.size() && rByPlace[nPlace].second != -1
        && SharedPath::same(rByPlace[nPlace].first, rName) && !rFound.pVocabulary.expired())
        return rByPlace[nPlace].second;
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    const Int32 nHandle = pVocabulary ? pVocabulary->properties().handle(rName) : -1;
    if (nHandle == -1 || nPlace >= FoundHandles::MAX_PLACES)
        return nHandle;
    if (rFound.pVocabulary.owner_before(pVocabulary)
        || pVocabulary.owner_before(rFound.pVocabulary)) {
        rFound.pVocabulary = pVocabulary;
        rFound.nTakenUp = g_nTakingsUp.fetch_add(1, std::memory_order_relaxed) + 1;
        rByPlace.clear();
    }
    if (nPlace >= rByPlace.size())
        rByPlace.resize(nPlace + 1, { String(), -1 });
    rByPlace[nPlace] = { rName, nHandle };
    return nHandle;
}

// The entries kept were made for this very request (a request shared with
// the keeper cannot have changed in place): their names and the handles asked
// stand; only what a run wrote is set back.
void resetEntries(DesktopPropertyTask::Entries& rEntries, FoundHandles& rFound)
{
    const bool bFoundStand
        = rEntries.nTakenUp == rFound.nTakenUp && !rFound.pVocabulary.expired();
    const beans::PropertyValue* pRequest = rEntries.aRequest.getConstArray();
    ucb::PropertyValueInfo* pEntries = rEntries.aValues.getArray();
    for (Int32 i = 0; i < rEntries.aValues.getLength(); ++i) {
        pEntries[i].Value = pRequest[i].Value;
        pEntries[i].State = pRequest[i].State;
        pEntries[i].ValueState = PropertyValueState::UNPROCESSED;
        if (pRequest[i].Handle == -1 && (pEntries[i].Handle == -1 || !bFoundStand))
            pEntries[i].Handle = handleOf(rFound, pEntries[i].Name, std::size_t(i));
    }
}

DesktopPropertyTask::Entries entriesFor(const Sequence<beans::PropertyValue>& rRequest)
{
    ThreadKeep& rKept = t_aKept;
    DesktopPropertyTask::Entries aMade;
    if (!rKept.aSpare.aValues.isShared()) {
        aMade = std::move(rKept.aSpare);
        if (aMade.aRequest.sharesElementsWith(rRequest)) {
            resetEntries(aMade, rKept.aFound);
            aMade.nTakenUp = rKept.aFound.nTakenUp;
            return aMade;
        }
    }
    aMade.aValues.realloc(rRequest.getLength());
    ucb::PropertyValueInfo* pEntries = aMade.aValues.getArray();
    bool bPlainRequest = true;
    for (Int32 i = 0; i < rRequest.getLength(); ++i) {
        // A kept entry mostly has the name asked already: compared as bytes,
        // that is cheaper than a copy; else assigned, into the room it has.
        const beans::PropertyValue& rAsked = rRequest[i];
        if (!SharedPath::same(pEntries[i].Name, rAsked.Name))
            pEntries[i].Name = rAsked.Name;
        pEntries[i].Handle = rAsked.Handle;
        pEntries[i].Value = rAsked.Value;
        pEntries[i].State = rAsked.State;
        pEntries[i].ValueState = PropertyValueState::UNPROCESSED;
        bPlainRequest = bPlainRequest && isPlainData(rAsked.Value);
        // A name that maps to nothing stays -1 and shows as an invalid name.
        if (pEntries[i].Handle == -1)
            pEntries[i].Handle = handleOf(rKept.aFound, pEntries[i].Name, std::size_t(i));
    }
    aMade.aRequest = bPlainRequest ? rRequest : Sequence<beans::PropertyValue>();
    aMade.nTakenUp = rKept.aFound.nTakenUp;
    return aMade;
}

void recordOutcome(ucb::PropertyValueInfo& rEntry, DesktopContent::propState eState)
{
    switch (eState) {
    case DesktopContent::propOk:
        rEntry.ValueState = PropertyValueState::PROCESSED;
        rEntry.State = beans::PropertyState::DIRECT_VALUE;
        break;
    case DesktopContent::propUnknown:
    case DesktopContent::propFailed:
        rEntry.ValueState = PropertyValueState::INVALID_NAME;
        break;
    case DesktopContent::propWrongType:
        rEntry.ValueState = PropertyValueState::INVALID_TYPE;
        break;
    }
}

} // namespace

void* DesktopPropertyTask::operator new(std::size_t nSize)
{
    void*& rSpare = t_aKept.aBlock.pBlock;
    return rSpare ? std::exchange(rSpare, nullptr) : ::operator new(nSize);
}

void DesktopPropertyTask::operator delete(void* pBlock)
{
    void*& rSpare = t_aKept.aBlock.pBlock;
    if (rSpare)
        ::operator delete(pBlock);
    else
        rSpare = pBlock;
}

DesktopPropertyTask::DesktopPropertyTask(
    const Reference<ucb::XContentTaskEnvironment>& xEnvironment,
    const Sequence<beans::PropertyValue>& rProperties, ucb::PropertyTaskType eType,
    DesktopContent* pContent)
    : DesktopTask(xEnvironment, pContent)
    , m_eType(eType)
    , m_aEntries(entriesFor(rProperties))
{
}

DesktopPropertyTask::~DesktopPropertyTask()
{
    if (!m_aEntries.aValues.empty()
        && std::all_of(m_aEntries.aValues.begin(), m_aEntries.aValues.end(), isPlainEntry))
        t_aKept.aSpare = std::move(m_aEntries);
}

Any DesktopPropertyTask::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XPropertyTask*>(this));
    return aAnswer.hasValue() ? aAnswer : DesktopTask::queryInterface(rType);
}

void DesktopPropertyTask::acquire() noexcept { DesktopTask::acquire(); }

void DesktopPropertyTask::release() noexcept { DesktopTask::release(); }

void DesktopPropertyTask::run()
{
    Int32 nCount = 0;
    {
        Guard aGuard(m_aMutex);
        nCount = m_aEntries.aValues.getLength();
    }
    if (nCount == 0)
        return;
    if (m_eType == ucb::PropertyTaskType::GET)
        runGet(nCount);
    else
        runSet(nCount);
}

void DesktopPropertyTask::runGet(Int32 nCount)
{
    for (Int32 i = 0; i < nCount; ++i) {
        if (m_eStatus.load() == ucb::ContentTaskStatus::ABORTED)
            return;
        Guard aGuard(m_aMutex);
        ucb::PropertyValueInfo& rEntry = m_aEntries.aValues.getArray()[i];
        recordOutcome(rEntry, m_pContent->getProperty(rEntry.Handle, rEntry.Value, this));
    }
}

void DesktopPropertyTask::runSet(Int32 nCount)
{
    std::vector<beans::PropertyChangeEvent> aEvents;
    aEvents.reserve(std::size_t(nCount));
    for (Int32 i = 0; i < nCount; ++i) {
        if (m_eStatus.load() == ucb::ContentTaskStatus::ABORTED)
            break;
        Guard aGuard(m_aMutex);
        ucb::PropertyValueInfo& rEntry = m_aEntries.aValues.getArray()[i];
        beans::PropertyChangeEvent& rEvent = aEvents.emplace_back();
        rEvent.Source = Reference<lang::XInterface>(m_xContent);
        rEvent.PropertyName = rEntry.Name;
        rEvent.Further = false;
        rEvent.PropertyHandle = rEntry.Handle;
        m_pContent->getProperty(rEntry.Handle, rEvent.OldValue, this);
        DesktopContent::propState eState
            = m_pContent->setProperty(rEntry.Handle, rEntry.Value, this);
        m_pContent->getProperty(rEntry.Handle, rEvent.NewValue, this);
        recordOutcome(rEntry, eState);
    }
    // Only the entries that were processed have events; an abort before the
    // first one leaves nothing to tell.
    if (!aEvents.empty())
        m_pContent->firePropertiesChangeEvent(
            Sequence<beans::PropertyChangeEvent>(std::move(aEvents)));
}

void DesktopPropertyTask::start() { DesktopTask::start(); }

void DesktopPropertyTask::execute() { DesktopTask::execute(); }

void DesktopPropertyTask::abort() { DesktopTask::abort(); }

ucb::ContentTaskStatus DesktopPropertyTask::getStatus() { return DesktopTask::getStatus(); }

Reference<ucb::XContentTaskEnvironment> DesktopPropertyTask::getEnvironment()
{
    return DesktopTask::getEnvironment();
}

ucb::PropertyTaskType DesktopPropertyTask::getType()
{
    Guard aGuard(m_aMutex);
    return m_eType;
}

Sequence<ucb::PropertyValueInfo> DesktopPropertyTask::getProperties()
{
    Guard aGuard(m_aMutex);
    // A finished task writes no more: its entries are handed out as they are.
    // While it runs, a client gets a copy of its own, so that the task never
    // shares the storage it writes with a client's result.
    if (m_eStatus.load() == ucb::ContentTaskStatus::DONE)
        return m_aEntries.aValues;
    return Sequence<ucb::PropertyValueInfo>(
        m_aEntries.aValues.getConstArray(), m_aEntries.aValues.getLength());
}

} // namespace com::kel::vona::hierarchy

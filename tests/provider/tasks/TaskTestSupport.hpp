#pragma once

// Fakes for the task suites: a content whose commands and properties a test
// scripts, and a task environment that records the status events.

#include "content/DesktopContent.hpp"
#include "support/StubContent.hpp"
#include "tasks/DesktopCommandTask.hpp"
#include "tasks/DesktopPropertyTask.hpp"

#include <vona/Condition.hpp>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace com::kel::vona::test {

using namespace std::chrono_literals;
using hierarchy::DesktopCommandTask;
using hierarchy::DesktopContent;
using hierarchy::DesktopPropertyTask;

// Long enough for any loaded machine; a wait that runs out is a failure.
inline constexpr std::chrono::milliseconds aPatience = 60s;

// A content whose behaviour the test supplies.
class ScriptedContent : public StubContent {
public:
    struct Property {
        Any aValue;
        bool bWritable = true;
    };
    using CommandScript = std::function<void(const ucb::Command&, DesktopCommandTask*)>;
    using AccessHook = std::function<void(Int32 nHandle, DesktopPropertyTask*)>;

    ~ScriptedContent() override
    {
        if (m_pDestroyed)
            m_pDestroyed->set();
    }

    // Set when the content is destroyed: then every task that held it is gone.
    void signalDestruction(const std::shared_ptr<Condition>& pDestroyed)
    {
        m_pDestroyed = pDestroyed;
    }

    CommandScript aOnCommand;
    AccessHook aOnGet;
    AccessHook aOnSet;
    std::map<Int32, Property> aProperties;
    // Shared, so that a test can still read it once the content is gone.
    std::shared_ptr<std::atomic<int>> pCommands = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> nAccesses { 0 };

    void executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask) override
    {
        ++*pCommands;
        if (aOnCommand)
            aOnCommand(rCommand, pTask);
    }

    propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask) override
    {
        ++nAccesses;
        if (aOnGet)
            aOnGet(nHandle, pTask);
        auto aFound = aProperties.find(nHandle);
        if (aFound == aProperties.end())
            return propUnknown;
        rValue = aFound->second.aValue;
        return propOk;
    }

    propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask) override
    {
        ++nAccesses;
        if (aOnSet)
            aOnSet(nHandle, pTask);
        auto aFound = aProperties.find(nHandle);
        if (aFound == aProperties.end())
            return propUnknown;
        if (rValue.getValueType() != aFound->second.aValue.getValueType())
            return propWrongType;
        if (!aFound->second.bWritable)
            return propFailed;
        aFound->second.aValue = rValue;
        return propOk;
    }

private:
    std::shared_ptr<Condition> m_pDestroyed;
};

// The client side of a task: records every status event with its thread.
class TaskRecorder : public WeakObject,
                     public ucb::XContentTaskEnvironment,
                     public ucb::XContentTaskClient {
public:
    struct Event {
        ucb::ContentTaskStatus eOld;
        ucb::ContentTaskStatus eNew;
        std::thread::id aThread;
        lang::XInterface* pSource; // identity only, never used as a pointer
    };

    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this),
            static_cast<ucb::XContentTaskClient*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<ucb::XContentTaskClient> getClient() override { return this; }
    Reference<task::XInteractionHandler> getInteractionHandler() override { return {}; }
    void disposing(const lang::EventObject&) override { }

    void contentTaskEvent(const ucb::ContentTaskEvent& rEvent) override
    {
        std::lock_guard aLock(m_aMutex);
        m_aEvents.push_back({ rEvent.OldStatus, rEvent.NewStatus, std::this_thread::get_id(),
            identityOf(rEvent.Source) });
        m_aChanged.notify_all();
    }

    std::vector<Event> events() const
    {
        std::lock_guard aLock(m_aMutex);
        return m_aEvents;
    }

    // Waits until an event reports the given new status.
    bool waitFor(ucb::ContentTaskStatus eNew) const
    {
        std::unique_lock aLock(m_aMutex);
        return m_aChanged.wait_for(aLock, aPatience, [&] {
            for (const Event& rEvent : m_aEvents)
                if (rEvent.eNew == eNew)
                    return true;
            return false;
        });
    }

private:
    mutable std::mutex m_aMutex;
    mutable std::condition_variable m_aChanged;
    std::vector<Event> m_aEvents;
};

// A gate that one thread waits at until another opens it.
class Gate {
public:
    void open() { m_aOpen.set(); }
    bool pass() const { return m_aOpen.wait(aPatience); }

private:
    Condition m_aOpen;
};

} // namespace com::kel::vona::test

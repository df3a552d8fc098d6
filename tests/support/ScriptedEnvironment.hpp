#pragma once

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <functional>
#include <vector>

namespace com::kel::vona::test {

// A task environment whose handler answers every interaction with the next
// scripted answer (abort once the script has run out) and keeps each request.
class ScriptedEnvironment : public WeakObject,
                            public ucb::XContentTaskEnvironment,
                            public task::XInteractionHandler {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    Reference<ucb::XContentTaskClient> getClient() override { return {}; }
    Reference<task::XInteractionHandler> getInteractionHandler() override { return this; }
    void handle(const Reference<task::XInteractionRequest>& xRequest) override;

    // The IOErrorCode of each request.
    std::vector<ucb::IOErrorCode> codes() const;

    std::vector<Int32> m_aAnswers; // 2 retry, anything else abort
    std::function<void()> m_aBeforeAnswer;

    mutable Mutex m_aMutex;
    std::vector<Any> m_aRequests; // kept without their context, see withoutContext
    std::vector<bool> m_aHadContext;
    std::vector<Int32> m_aOffered; // how many continuations each request offered

private:
    // The context is the task, which holds this environment: kept, it would
    // keep both alive for ever.
    Any withoutContext(const Any& rRequest);
    bool nextAnswerIsRetry();
};

} // namespace com::kel::vona::test

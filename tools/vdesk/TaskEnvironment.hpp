#pragma once

#include "InteractionHandler.hpp"
#include "Progress.hpp"
#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

#include <memory>

namespace vdesk {

// What every task of the client runs in. It offers the interaction handler;
// it has no task client, since the client runs its tasks on its own thread
// and reads their final status from the task itself. Long work it is told
// of shows as a progress bar.
class TaskEnvironment final : public vona::WeakObject,
                              public vona::ucb::XContentTaskEnvironment,
                              public vona::task::XProgressHandler {
public:
    explicit TaskEnvironment(const vona::Reference<InteractionHandler>& xHandler);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    vona::Reference<vona::ucb::XContentTaskClient> getClient() override;
    vona::Reference<vona::task::XInteractionHandler> getInteractionHandler() override;

    void push(const vona::String& rText, vona::Int64 nTotal) override;
    void update(vona::Int64 nDone) override;
    void pop() override;

private:
    vona::Reference<InteractionHandler> m_xHandler;
    std::unique_ptr<Progress> m_pProgress;
    vona::Int64 m_nDone = 0;
};

} // namespace vdesk

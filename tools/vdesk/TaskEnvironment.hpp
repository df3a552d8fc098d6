#pragma once

#include "InteractionHandler.hpp"
#include "com/kel/vona/ucb.hpp"
#include "vona/WeakObject.hpp"

namespace vdesk {

// What every task of the client runs in. It offers the interaction handler;
// it has no task client, since the client runs its tasks on its own thread
// and reads their final status from the task itself.
class TaskEnvironment final : public vona::WeakObject, public vona::ucb::XContentTaskEnvironment {
public:
    explicit TaskEnvironment(const vona::Reference<InteractionHandler>& xHandler);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    vona::Reference<vona::ucb::XContentTaskClient> getClient() override;
    vona::Reference<vona::task::XInteractionHandler> getInteractionHandler() override;

private:
    vona::Reference<InteractionHandler> m_xHandler;
};

} // namespace vdesk

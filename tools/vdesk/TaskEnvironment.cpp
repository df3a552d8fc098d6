#include "TaskEnvironment.hpp"

namespace vdesk {

using namespace com::kel::vona;

TaskEnvironment::TaskEnvironment(const Reference<InteractionHandler>& xHandler)
    : m_xHandler(xHandler)
{
}

Any TaskEnvironment::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<ucb::XContentTaskClient> TaskEnvironment::getClient() { return {}; }

Reference<task::XInteractionHandler> TaskEnvironment::getInteractionHandler()
{
    return m_xHandler.get();
}

} // namespace vdesk

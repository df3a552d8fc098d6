// The environment every task of the client runs in.
#include "TaskEnvironment.hpp"

#include "Text.hpp"

#include <utility>

namespace vdesk {

using namespace com::kel::vona;

// Gives tasks the one interaction handler set at construction and shows their long work as a bar:
// push starts a bar, replacing one still up, update moves it on and pop takes it down.
TaskEnvironment::TaskEnvironment(const Reference<InteractionHandler>& xHandler)
    : m_xHandler(xHandler)
{
}

Any TaskEnvironment::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this),
        static_cast<task::XProgressHandler*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<ucb::XContentTaskClient> TaskEnvironment::getClient() { return {}; }

Reference<task::XInteractionHandler> TaskEnvironment::getInteractionHandler()
{
    return m_xHandler.get();
}

void TaskEnvironment::push(const String& rText, Int64 nTotal)
{
    m_pProgress = std::make_unique<Progress>(shownName(toLocal(rText)), std::uint64_t(nTotal));
    m_nDone = 0;
}

void TaskEnvironment::update(Int64 nDone)
{
    // nDone is a running total, while the bar takes steps: after update(30), update(50) advances
    // by 20. A total that repeats or falls back is dropped, since its difference would wrap as
    // unsigned, and so is one that comes without a push.
    if (m_pProgress && nDone > m_nDone)
        m_pProgress->advance(std::uint64_t(nDone - std::exchange(m_nDone, nDone)));
}

void TaskEnvironment::pop() { m_pProgress.reset(); }

} // namespace vdesk

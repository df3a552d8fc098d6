// A content event listener that keeps what it was told.
#include "support/EventRecorder.hpp"

namespace com::kel::vona::test {

Any EventRecorder::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
        static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

std::vector<ucb::ContentEvent> EventRecorder::events() const
{
    Guard aGuard(m_aMutex);
    return m_aEvents;
}

std::vector<Int32> EventRecorder::actions() const
{
    std::vector<Int32> aActions;
    for (const auto& rEvent : events())
        aActions.push_back(rEvent.Action);
    return aActions;
}

void EventRecorder::clear()
{
    // The events hold contents, and dropping the last reference to one
    // disposes it under its mutex; deliveries take ours under theirs, so the
    // events are dropped after ours is released (declared before the guard).
    std::vector<ucb::ContentEvent> aDropped;
    Guard aGuard(m_aMutex);
    aDropped.swap(m_aEvents);
}

void EventRecorder::contentEvent(const ucb::ContentEvent& rEvent)
{
    if (m_aOnEvent)
        m_aOnEvent(rEvent);
    Guard aGuard(m_aMutex);
    m_aEvents.push_back(rEvent);
}

} // namespace com::kel::vona::test

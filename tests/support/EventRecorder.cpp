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
    Guard aGuard(m_aMutex);
    m_aEvents.clear();
}

void EventRecorder::contentEvent(const ucb::ContentEvent& rEvent)
{
    if (m_aOnEvent)
        m_aOnEvent(rEvent);
    Guard aGuard(m_aMutex);
    m_aEvents.push_back(rEvent);
}

} // namespace com::kel::vona::test

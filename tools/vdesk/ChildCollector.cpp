// Receives the children of an "open" as they are delivered.
#include "ChildCollector.hpp"

namespace vdesk {

using namespace com::kel::vona;

ChildCollector::ChildCollector(Callback aCallback)
    : m_aCallback(std::move(aCallback))
{
}

Any ChildCollector::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(
        rType, static_cast<ucb::XResultAcceptor*>(this), static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

bool ChildCollector::usePartialResultChannel() { return true; }

void ChildCollector::partialResult(const Any& rResult)
{
    Reference<ucb::XContent> xChild;
    if (rResult.get(xChild) && xChild.is())
        m_aCallback(xChild);
}

// Providers that deliver all at once hand over a sequence.
void ChildCollector::completeResult(const Any& rResult)
{
    Sequence<Reference<ucb::XContent>> aChildren;
    if (rResult.get(aChildren)) {
        for (const auto& xChild : aChildren)
            m_aCallback(xChild);
    }
}

void ChildCollector::disposing(const lang::EventObject&) { }

} // namespace vdesk

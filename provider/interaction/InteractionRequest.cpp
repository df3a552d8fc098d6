// InteractionRequest: the failure and the answers a content offers a handler.
#include "interaction/InteractionRequest.hpp"

namespace com::kel::vona::hierarchy {

InteractionRequest::InteractionRequest(
    const Any& rRequest, const Sequence<Reference<task::XInteractionContinuation>>& rContinuations)
    : m_aRequest(rRequest)
    , m_aContinuations(rContinuations)
{
}

InteractionRequest::~InteractionRequest() = default;

Any InteractionRequest::queryInterface(const Type& rType)
{
    // The request's own interface is tried first; WeakObject answers for the rest.
    Any aAnswer = queryInterfaces(rType, static_cast<task::XInteractionRequest*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// WeakObject keeps the one reference count, whichever interface a holder came through.
void InteractionRequest::acquire() noexcept { WeakObject::acquire(); }

void InteractionRequest::release() noexcept { WeakObject::release(); }

Any InteractionRequest::getRequest() { return m_aRequest; }

Sequence<Reference<task::XInteractionContinuation>> InteractionRequest::getContinuations()
{
    // The sequence refers to the same continuation objects that the constructor was given, so a
    // selection made by the handler shows on the objects their creator holds.
    return m_aContinuations;
}

} // namespace com::kel::vona::hierarchy

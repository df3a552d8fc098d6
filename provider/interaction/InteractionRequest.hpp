#pragma once

#include <com/kel/vona/task.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

// What a content hands an interaction handler: the failure and the answers
// the handler may choose from.
class InteractionRequest : public WeakObject, public task::XInteractionRequest {
public:
    InteractionRequest(const Any& rRequest,
        const Sequence<Reference<task::XInteractionContinuation>>& rContinuations);
    ~InteractionRequest() override;

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    Any getRequest() override;
    Sequence<Reference<task::XInteractionContinuation>> getContinuations() override;

private:
    Any m_aRequest;
    Sequence<Reference<task::XInteractionContinuation>> m_aContinuations;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <com/kel/vona/task.hpp>
#include <vona/WeakObject.hpp>

#include <atomic>

namespace com::kel::vona::hierarchy {

// The answers an error interaction offers and the one it returns, a bit each.
inline constexpr Int32 nAbortFlag = 1;
inline constexpr Int32 nRetryFlag = 2;
inline constexpr Int32 nApproveFlag = 4;
inline constexpr Int32 nDisapproveFlag = 8;

// One answer an interaction handler may choose. The four kinds differ only in
// the interface they offer, so one template serves them all.
template <class XContinuation>
class InteractionContinuation : public WeakObject, public XContinuation {
public:
    InteractionContinuation() = default;

    Any queryInterface(const Type& rType) override
    {
        Any aResult = vona::queryInterfaces(rType, static_cast<XContinuation*>(this),
            static_cast<task::XInteractionContinuation*>(this));
        return aResult.hasValue() ? aResult : WeakObject::queryInterface(rType);
    }
    void acquire() noexcept override { WeakObject::acquire(); }
    void release() noexcept override { WeakObject::release(); }

    // There is no way back: a handler that chose this answer has chosen it.
    void select() override { m_nSelected.store(1); }
    bool isSelected() const { return m_nSelected.load() != 0; }

private:
    // The handler may select from a thread of its own before it returns.
    std::atomic<Int8> m_nSelected { 0 };
};

using AbortInteraction = InteractionContinuation<task::XInteractionAbort>;
using RetryInteraction = InteractionContinuation<task::XInteractionRetry>;
using ApproveInteraction = InteractionContinuation<task::XInteractionApprove>;
using DisapproveInteraction = InteractionContinuation<task::XInteractionDisapprove>;

} // namespace com::kel::vona::hierarchy

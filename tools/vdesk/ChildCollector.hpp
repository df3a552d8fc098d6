#pragma once

#include <functional>

#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace vdesk {

// Receives the children of an "open" one by one, as they are delivered, and
// hands each to a callback.
class ChildCollector final : public vona::WeakObject, public vona::ucb::XResultAcceptor {
public:
    using Callback = std::function<void(const vona::Reference<vona::ucb::XContent>&)>;
    explicit ChildCollector(Callback aCallback);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    bool usePartialResultChannel() override;
    void partialResult(const vona::Any& rResult) override;
    void completeResult(const vona::Any& rResult) override;
    void disposing(const vona::lang::EventObject& rSource) override;

private:
    Callback m_aCallback;
};

} // namespace vdesk

// A content event listener that hands each event to a function.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

namespace {

// Counted through WeakObject and reachable as a listener, so one object can be held under either
// base.
class FunctionContentEventListener final : public WeakObject, public ucb::XContentEventListener {
public:
    explicit FunctionContentEventListener(ContentEventFunction fEvent)
        : m_fEvent(std::move(fEvent))
    {
    }

    Any queryInterface(const Type& rType) override
    {
        // An empty Any means that neither listener type was asked for, and WeakObject then answers
        // for its own interfaces.
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void contentEvent(const ucb::ContentEvent& rEvent) override { m_fEvent(rEvent); }
    // Nothing to let go of: the listener holds no reference to the content it listens to.
    void disposing(const lang::EventObject&) override { }

private:
    // Called without a check, so it must hold a callable.
    ContentEventFunction m_fEvent;
};

} // namespace

Reference<ucb::XContentEventListener> makeContentEventListener(ContentEventFunction fEvent)
{
    return Reference<ucb::XContentEventListener>(
        new FunctionContentEventListener(std::move(fEvent)));
}

} // namespace com::kel::vona::client

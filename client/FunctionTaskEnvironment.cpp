// A task environment made of an interaction handler and, when wanted, a function that hears
// the task's status.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

namespace {

// Made only by FunctionTaskEnvironment, and only around a non-empty function, which is why
// contentTaskEvent can call it unchecked.
class FunctionTaskClient final : public WeakObject, public ucb::XContentTaskClient {
public:
    explicit FunctionTaskClient(TaskEventFunction fStatus)
        : m_fStatus(std::move(fStatus))
    {
    }

    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskClient*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void contentTaskEvent(const ucb::ContentTaskEvent& rEvent) override { m_fStatus(rEvent); }
    // The function stays in place after this, since the client holds nothing of the object that
    // ends.
    void disposing(const lang::EventObject&) override { }

private:
    TaskEventFunction m_fStatus;
};

// Fixed once built: both references are set in the constructor and the getters hand out the same
// two objects each time.
class FunctionTaskEnvironment final : public WeakObject, public ucb::XContentTaskEnvironment {
public:
    FunctionTaskEnvironment(
        const Reference<task::XInteractionHandler>& xHandler, TaskEventFunction fStatus)
        : m_xHandler(xHandler)
    {
        // An empty function makes no client at all, so getClient returns an empty reference
        // instead of a client with nothing to call.
        if (fStatus)
            m_xClient
                = Reference<ucb::XContentTaskClient>(new FunctionTaskClient(std::move(fStatus)));
    }

    Any queryInterface(const Type& rType) override
    {
        // The client is not offered through this query; it is a separate object that getClient
        // returns.
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<ucb::XContentTaskClient> getClient() override { return m_xClient; }
    Reference<task::XInteractionHandler> getInteractionHandler() override { return m_xHandler; }

private:
    // Kept as given, even when empty.
    Reference<task::XInteractionHandler> m_xHandler;
    // Empty when no status function was passed.
    Reference<ucb::XContentTaskClient> m_xClient;
};

} // namespace

Reference<ucb::XContentTaskEnvironment> makeTaskEnvironment(
    const Reference<task::XInteractionHandler>& xHandler, TaskEventFunction fStatus)
{
    return Reference<ucb::XContentTaskEnvironment>(
        new FunctionTaskEnvironment(xHandler, std::move(fStatus)));
}

} // namespace com::kel::vona::client

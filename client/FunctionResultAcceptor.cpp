// A result acceptor that hands each child to a function.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

namespace {

class FunctionResultAcceptor final : public WeakObject, public ucb::XResultAcceptor {
public:
    explicit FunctionResultAcceptor(ChildFunction fChild)
        : m_fChild(std::move(fChild))
    {
    }

    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XResultAcceptor*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    // One by one, so that a large folder's first children come before its last are made.
    bool usePartialResultChannel() override { return true; }

    void partialResult(const Any& rResult) override
    {
        Reference<ucb::XContent> xChild;
        if (rResult.get(xChild) && xChild.is())
            m_fChild(xChild);
    }

    // Providers that deliver everything at once hand over a sequence.
    void completeResult(const Any& rResult) override
    {
        Sequence<Reference<ucb::XContent>> aChildren;
        if (!rResult.get(aChildren))
            return;
        for (const auto& xChild : aChildren) {
            if (xChild.is())
                m_fChild(xChild);
        }
    }

    void disposing(const lang::EventObject&) override { }

private:
    ChildFunction m_fChild;
};

} // namespace

Reference<ucb::XResultAcceptor> makeResultAcceptor(ChildFunction fChild)
{
    return Reference<ucb::XResultAcceptor>(new FunctionResultAcceptor(std::move(fChild)));
}

} // namespace com::kel::vona::client

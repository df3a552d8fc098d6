// An interaction handler that asks a function for the answer.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

namespace {

class FunctionInteractionHandler final : public WeakObject, public task::XInteractionHandler {
public:
    explicit FunctionInteractionHandler(InteractionFunction fAnswer)
        : m_fAnswer(std::move(fAnswer))
    {
    }

    Any queryInterface(const Type& rType) override
    {
        // Only the handler interface is offered here; any other type falls through to WeakObject.
        Any aAnswer = queryInterfaces(rType, static_cast<task::XInteractionHandler*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void handle(const Reference<task::XInteractionRequest>& xRequest) override
    {
        // Interaction's constructor calls the request at once, so an empty reference has to stop
        // here.
        if (!xRequest.is())
            return;
        // Lives only for this call, so the function must not keep the reference it is given.
        const Interaction aInteraction(xRequest);
        // The function decides first, then answer() selects the continuation before handle returns
        // to the provider.
        aInteraction.answer(m_fAnswer(aInteraction));
    }

private:
    InteractionFunction m_fAnswer;
};

} // namespace

Reference<task::XInteractionHandler> makeInteractionHandler(InteractionFunction fAnswer)
{
    return Reference<task::XInteractionHandler>(new FunctionInteractionHandler(std::move(fAnswer)));
}

} // namespace com::kel::vona::client

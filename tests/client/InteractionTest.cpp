// A request as the client's handler sees it: its words, its answers, and what an answer it
// does not offer selects.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>
#include <vona/client/Interaction.hpp>

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

using client::Answer;

// Stands in for one answer of a request and remembers whether it was selected. The interface is
// the template parameter, so the same code serves as abort and as retry. A Request below hands
// these out, the client code picks one, and the test then reads the flags.
template <class I> class Continuation final : public WeakObject, public I {
public:
    Any queryInterface(const Type& rType) override
    {
        // Answers for the specific interface and for the common continuation base. The first is
        // what lets a caller tell an abort from a retry, as the list holds them by the base type.
        Any aAnswer = queryInterfaces(
            rType, static_cast<I*>(this), static_cast<task::XInteractionContinuation*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    void select() override { m_bSelected = true; }
    bool m_bSelected = false;
};

// A request whose content and offered answers the test chooses. Abort is on offer in each case,
// retry only when bRetry is set.
class Request final : public WeakObject, public task::XInteractionRequest {
public:
    Request(Any aRequest, bool bRetry)
        : m_aRequest(std::move(aRequest))
    {
        // The members below have their initial values before this body runs, so both continuations
        // already exist here.
        m_aContinuations.push_back(m_xAbort.get());
        if (bRetry)
            m_aContinuations.push_back(m_xRetry.get());
    }
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<task::XInteractionRequest*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any getRequest() override { return m_aRequest; }
    Sequence<Reference<task::XInteractionContinuation>> getContinuations() override
    {
        return Sequence<Reference<task::XInteractionContinuation>>(m_aContinuations);
    }

    // Both continuations are made even if retry is not offered. A test can thus check that the one
    // left out stayed unselected, without a null check, and the references keep them alive after
    // handling.
    Reference<Continuation<task::XInteractionAbort>> m_xAbort {
        new Continuation<task::XInteractionAbort>()
    };
    Reference<Continuation<task::XInteractionRetry>> m_xRetry {
        new Continuation<task::XInteractionRetry>()
    };

private:
    Any m_aRequest;
    std::vector<Reference<task::XInteractionContinuation>> m_aContinuations;
};

// Builds an I/O request. With an empty message the client has only the code to take its words
// from.
Any ioRequest(const String& rMessage, ucb::IOErrorCode eCode)
{
    return Any(
        ucb::InteractiveIOException(rMessage, {}, task::InteractionClassification::ERROR, eCode));
}

TEST(InteractionTest, SaysWhatWentWrong)
{
    struct Case {
        Any aRequest;
        std::string aMessage;
    };
    // The order of preference: a message in the request wins, even with a general code; without
    // one the I/O code supplies the words; with neither, the name of the exception type is given
    // so that the text is never blank.
    const Case aCases[] = {
        { ioRequest(u"", ucb::IOErrorCode::ACCESS_DENIED), "permission denied" },
        { ioRequest(u"", ucb::IOErrorCode::OUT_OF_DISK_SPACE), "no space left on device" },
        { ioRequest(u"the disk said no", ucb::IOErrorCode::GENERAL), "the disk said no" },
        { Any(ucb::InteractivePLIXOException(
              u"refused", {}, task::InteractionClassification::ERROR, 122962, {})),
            "refused" },
        { Any(lang::Exception()), "a request without a message (com.kel.vona.lang.Exception)" },
    };
    for (const Case& rCase : aCases) {
        // The reference holds the request while the Interaction reads it. Offering retry or not
        // makes no difference to the message.
        Reference<Request> xRequest(new Request(rCase.aRequest, false));
        EXPECT_EQ(client::Interaction(xRequest.get()).message(), rCase.aMessage);
    }
}

TEST(InteractionTest, AnAnswerNotOfferedSelectsAbort)
{
    Reference<Request> xRequest(new Request(ioRequest(u"", ucb::IOErrorCode::CANT_WRITE), false));
    Reference<task::XInteractionHandler> xHandler
        = client::makeInteractionHandler([](const client::Interaction& rInteraction) {
              // The handler sees that retry is missing and returns it all the same, which is the
              // case under test.
              EXPECT_FALSE(rInteraction.offers(Answer::RETRY));
              return Answer::RETRY;
          });
    xHandler->handle(xRequest.get());
    // An answer that is not on offer must still end the request, and abort is the choice that
    // changes nothing further.
    EXPECT_TRUE(xRequest->m_xAbort->m_bSelected);
    EXPECT_FALSE(xRequest->m_xRetry->m_bSelected);
}

TEST(InteractionTest, AnOfferedAnswerIsSelected)
{
    Reference<Request> xRequest(new Request(ioRequest(u"", ucb::IOErrorCode::CANT_WRITE), true));
    // The handler is a temporary that lives until the end of the statement. That is enough, since
    // the selection is made before handle returns.
    client::makeInteractionHandler([](const client::Interaction&) {
        return Answer::RETRY;
    })->handle(xRequest.get());
    EXPECT_TRUE(xRequest->m_xRetry->m_bSelected);
    EXPECT_FALSE(xRequest->m_xAbort->m_bSelected);
}

} // namespace
} // namespace com::kel::vona::test

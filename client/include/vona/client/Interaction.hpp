#pragma once

/// @file
/// An interaction request of the provider, as a client's handler sees it.

#include <string>

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>

namespace com::kel::vona::client {

/// The answers a request may offer (its continuations).
enum class Answer { ABORT, RETRY, APPROVE, DISAPPROVE };

/// What an I/O error code means, in words: "permission denied", "already exists".
std::string ioErrorText(ucb::IOErrorCode eCode);

/// One request put to an interaction handler: the failure, as an exception record, and the
/// answers it offers. Made for one call of the handler; keep nothing of it past that call.
class Interaction {
public:
    explicit Interaction(const Reference<task::XInteractionRequest>& xRequest);

    /// The request as the provider made it: a ucb::InteractiveIOException for a file system
    /// failure, a ucb::InteractivePLIXOException for a refused transfer, ...
    const Any& request() const { return m_aRequest; }
    /// The I/O error code of an ucb::InteractiveIOException; GENERAL for other requests.
    ucb::IOErrorCode code() const { return m_eCode; }
    /// What went wrong, in words: the request's message, or what its I/O error code means when
    /// it carries no message.
    const std::string& message() const { return m_aMessage; }
    /// Whether the request offers this answer.
    bool offers(Answer eAnswer) const;
    /// Chooses the answer; one the request does not offer chooses abort instead.
    void answer(Answer eAnswer) const;

private:
    Reference<task::XInteractionContinuation> continuation(Answer eAnswer) const;

    Any m_aRequest;
    Sequence<Reference<task::XInteractionContinuation>> m_aContinuations;
    ucb::IOErrorCode m_eCode = ucb::IOErrorCode::GENERAL;
    std::string m_aMessage;
};

} // namespace com::kel::vona::client

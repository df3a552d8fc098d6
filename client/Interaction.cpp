/*
 * Turns a provider's interaction request into an error code and a readable message, and carries an
 * Answer back to it. The constructor reads the request and its continuations once and settles the
 * message there. After that, offers and answer both go through continuation, which uses isAnswer
 * to find the object that stands for the Answer. Looking has no effect on the request; answer ends
 * it by selecting a continuation.
 */
#include <vona/client/Interaction.hpp>

#include <vona/Strings.hpp>

namespace com::kel::vona::client {

namespace {

// A continuation carries no code for its kind, so the kind is found by querying for the matching
// interface: a reference that is not empty means yes.
bool isAnswer(const Reference<task::XInteractionContinuation>& xContinuation, Answer eAnswer)
{
    switch (eAnswer) {
    case Answer::ABORT:
        return Reference<task::XInteractionAbort>(xContinuation, Query).is();
    case Answer::RETRY:
        return Reference<task::XInteractionRetry>(xContinuation, Query).is();
    case Answer::APPROVE:
        return Reference<task::XInteractionApprove>(xContinuation, Query).is();
    case Answer::DISAPPROVE:
        return Reference<task::XInteractionDisapprove>(xContinuation, Query).is();
    }
    // Reached only by a value outside the four cases, which then matches no continuation.
    return false;
}

// The message of the other requests the provider makes.
String messageOf(const Any& rRequest)
{
    ucb::InteractivePLIXOException aPlixo;
    task::ClassifiedInteractionRequest aClassified;
    lang::Exception aException;
    // The first type that the request yields supplies the message. When none fits, the empty
    // String makes the constructor fall back to the type's name.
    if (rRequest.get(aPlixo))
        return aPlixo.Message;
    if (rRequest.get(aClassified))
        return aClassified.Message;
    return rRequest.get(aException) ? aException.Message : String();
}

} // namespace

std::string ioErrorText(ucb::IOErrorCode eCode)
{
    switch (eCode) {
    case ucb::IOErrorCode::ABORT:
        return "aborted";
    case ucb::IOErrorCode::ACCESS_DENIED:
        return "permission denied";
    case ucb::IOErrorCode::ALREADY_EXISTING:
        return "already exists";
    case ucb::IOErrorCode::CANT_CREATE:
        return "cannot be created";
    case ucb::IOErrorCode::CANT_READ:
        return "cannot be read";
    case ucb::IOErrorCode::CANT_WRITE:
        return "cannot be written";
    case ucb::IOErrorCode::DEVICE_NOT_READY:
        return "device not ready";
    case ucb::IOErrorCode::DIFFERENT_DEVICES:
        return "not on the same file system";
    case ucb::IOErrorCode::INVALID_ACCESS:
        return "operation not permitted";
    case ucb::IOErrorCode::INVALID_CHARACTER:
        return "invalid character in the name";
    case ucb::IOErrorCode::INVALID_PARAMETER:
        return "invalid argument";
    case ucb::IOErrorCode::LOCKING_VIOLATION:
        return "locked";
    case ucb::IOErrorCode::NAME_TOO_LONG:
        return "file name too long";
    case ucb::IOErrorCode::NOT_EXISTING:
        return "no such file or directory";
    case ucb::IOErrorCode::NOT_EXISTING_PATH:
        return "bad path";
    case ucb::IOErrorCode::NOT_SUPPORTED:
        return "not possible for this kind of item";
    case ucb::IOErrorCode::NO_DIRECTORY:
        return "not a folder";
    case ucb::IOErrorCode::NO_FILE:
        return "is a folder";
    case ucb::IOErrorCode::OUT_OF_DISK_SPACE:
        return "no space left on device";
    case ucb::IOErrorCode::OUT_OF_FILE_HANDLES:
        return "too many open files";
    case ucb::IOErrorCode::OUT_OF_MEMORY:
        return "out of memory";
    case ucb::IOErrorCode::RECURSIVE:
        return "too many levels of symbolic links";
    case ucb::IOErrorCode::WRITE_PROTECTED:
        return "read-only file system";
    case ucb::IOErrorCode::WRONG_FORMAT:
        return "wrong format";
    // Codes without words of their own end here, so the text is never empty.
    default:
        return "input/output error";
    }
}

// Calls through xRequest in the initialisers, so it must not be empty.
Interaction::Interaction(const Reference<task::XInteractionRequest>& xRequest)
    : m_aRequest(xRequest->getRequest())
    , m_aContinuations(xRequest->getContinuations())
{
    ucb::InteractiveIOException aIO;
    if (m_aRequest.get(aIO)) {
        m_eCode = aIO.Code;
        // The provider's own message wins; an empty one with NOT_EXISTING becomes "no such file or
        // directory".
        m_aMessage = aIO.Message.empty() ? ioErrorText(aIO.Code) : toUtf8(aIO.Message);
        return;
    }
    const String aMessage = messageOf(m_aRequest);
    m_aMessage = aMessage.empty()
        ? "a request without a message (" + toUtf8(m_aRequest.getValueTypeName()) + ")"
        : toUtf8(aMessage);
}

bool Interaction::offers(Answer eAnswer) const { return continuation(eAnswer).is(); }

// Falls back to abort when the choice is not offered: RETRY on a request with only APPROVE and
// ABORT selects ABORT. With no abort either, nothing is selected.
void Interaction::answer(Answer eAnswer) const
{
    Reference<task::XInteractionContinuation> xChosen = continuation(eAnswer);
    if (!xChosen.is())
        xChosen = continuation(Answer::ABORT);
    if (xChosen.is())
        xChosen->select();
}

Reference<task::XInteractionContinuation> Interaction::continuation(Answer eAnswer) const
{
    // The first match in the request's order is taken.
    for (const auto& xContinuation : m_aContinuations) {
        if (isAnswer(xContinuation, eAnswer))
            return xContinuation;
    }
    return {};
}

} // namespace com::kel::vona::client

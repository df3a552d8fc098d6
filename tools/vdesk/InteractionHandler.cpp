// Answers the provider's interaction requests, on a terminal or by a given answer.
#include "InteractionHandler.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Output.hpp"
#include "Text.hpp"
#include <com/kel/vona/ucb.hpp>
#include <vona/DesktopRequests.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// What the command running on a thread does, and how often an unattended
// answer of retry was given for it.
struct Subject {
    // Verb and target fill the sentence "cannot VERB TARGET" that opens each message.
    std::string aVerb;
    std::string aTarget;
    // A cause the command found itself; when set, it takes the place of the provider's text for
    // requests that carry a numeric ID.
    std::string aReason;
    // Counts for one subject only, since setSubject starts it again at 0.
    int nRetries = 0;
};
thread_local Subject s_aSubject;
// A command's data may fail on a thread that its task started (the data
// pump's), which has no subject of its own: it names that of the last
// command begun.
std::mutex s_aLastMutex;
Subject s_aLastSubject;

Subject subjectOfThisThread()
{
    if (!s_aSubject.aVerb.empty())
        return s_aSubject;
    std::lock_guard aGuard(s_aLastMutex);
    return s_aLastSubject;
}

// A scripted retry that keeps failing must not loop for ever.
constexpr int MAX_UNATTENDED_RETRIES = 3;

// The cause of an I/O request that came without a text: the system's words for
// the error its code stands for, or ours where we speak of folders and items.
std::string reasonOf(ucb::IOErrorCode eCode)
{
    switch (eCode) {
    case ucb::IOErrorCode::ACCESS_DENIED:
        return systemErrorText(EACCES);
    case ucb::IOErrorCode::NOT_EXISTING:
        return systemErrorText(ENOENT);
    case ucb::IOErrorCode::ALREADY_EXISTING:
        return "already exists";
    case ucb::IOErrorCode::DIFFERENT_DEVICES:
        return "not on the same file system";
    case ucb::IOErrorCode::NO_FILE:
        return "is a folder";
    case ucb::IOErrorCode::NO_DIRECTORY:
        return "not a folder";
    case ucb::IOErrorCode::INVALID_PARAMETER:
        return systemErrorText(EINVAL);
    case ucb::IOErrorCode::INVALID_ACCESS:
        return systemErrorText(EPERM);
    case ucb::IOErrorCode::NOT_EXISTING_PATH:
        return "bad path";
    case ucb::IOErrorCode::NOT_SUPPORTED:
        return "not possible for this kind of item";
    case ucb::IOErrorCode::NAME_TOO_LONG:
        return systemErrorText(ENAMETOOLONG);
    case ucb::IOErrorCode::OUT_OF_DISK_SPACE:
        return systemErrorText(ENOSPC);
    case ucb::IOErrorCode::OUT_OF_FILE_HANDLES:
        return systemErrorText(EMFILE);
    case ucb::IOErrorCode::OUT_OF_MEMORY:
        return systemErrorText(ENOMEM);
    case ucb::IOErrorCode::WRITE_PROTECTED:
        return systemErrorText(EROFS);
    case ucb::IOErrorCode::RECURSIVE:
        return systemErrorText(ELOOP);
    default:
        return "failed";
    }
}

const char* codeName(ucb::IOErrorCode eCode)
{
    // Indexed by the numeric value of the code, so the order must follow the enum exactly: value 1
    // gives ACCESS_DENIED. An entry added or moved on one side only would shift the names after
    // it.
    static const char* const aNames[] = { "ABORT", "ACCESS_DENIED", "ALREADY_EXISTING", "BAD_CRC",
        "CANT_CREATE", "CANT_READ", "CANT_SEEK", "CANT_TELL", "CANT_WRITE", "CURRENT_DIRECTORY",
        "DEVICE_NOT_READY", "DIFFERENT_DEVICES", "GENERAL", "INVALID_ACCESS", "INVALID_CHARACTER",
        "INVALID_DEVICE", "INVALID_LENGTH", "INVALID_PARAMETER", "IS_WILDCARD", "LOCKING_VIOLATION",
        "MISPLACED_CHARACTER", "NAME_TOO_LONG", "NOT_EXISTING", "NOT_EXISTING_PATH",
        "NOT_SUPPORTED", "NO_DIRECTORY", "NO_FILE", "OUT_OF_DISK_SPACE", "OUT_OF_FILE_HANDLES",
        "OUT_OF_MEMORY", "PENDING", "RECURSIVE", "UNKNOWN", "WRITE_PROTECTED", "WRONG_FORMAT",
        "WRONG_VERSION" };
    auto nIndex = std::size_t(eCode);
    // Values past the end of the table fall back to GENERAL instead of reading beyond it.
    return nIndex < std::size(aNames) ? aNames[nIndex] : "GENERAL";
}

// The continuations in the request's order, by name.
std::vector<std::pair<std::string, Reference<task::XInteractionContinuation>>> namedContinuations(
    const Sequence<Reference<task::XInteractionContinuation>>& rContinuations)
{
    std::vector<std::pair<std::string, Reference<task::XInteractionContinuation>>> aNamed;
    for (const auto& xContinuation : rContinuations) {
        // The kinds are tried in this order and the first that fits gives the name, so a
        // continuation gets one name at most.
        const char* pName = Reference<task::XInteractionAbort>(xContinuation, Query).is() ? "abort"
            : Reference<task::XInteractionRetry>(xContinuation, Query).is()               ? "retry"
            : Reference<task::XInteractionApprove>(xContinuation, Query).is()    ? "approve"
            : Reference<task::XInteractionDisapprove>(xContinuation, Query).is() ? "disapprove"
                                                                                 : nullptr;
        // Other kinds are dropped, and so are neither offered, reported nor selected.
        if (pName)
            aNamed.emplace_back(pName, xContinuation);
    }
    return aNamed;
}

// Questions go to standard error and answers come from standard input, so both must be terminals;
// standard output may be redirected.
bool interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

} // namespace

InteractionHandler::InteractionHandler(Output& rOutput, std::string aAnswer)
    : m_rOutput(rOutput)
    , m_aAnswer(std::move(aAnswer))
{
}

Any InteractionHandler::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<task::XInteractionHandler*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void InteractionHandler::setSubject(
    const std::string& rVerb, const std::string& rTarget, const std::string& rReason)
{
    s_aSubject = Subject { rVerb, rTarget, rReason, 0 };
    std::lock_guard aGuard(s_aLastMutex);
    s_aLastSubject = s_aSubject;
}

std::string InteractionHandler::describe(
    const Any& rRequest, std::string& rCode, long long& rId, std::string& rProviderText) const
{
    const Subject aSubject = subjectOfThisThread();
    std::string aMessage = "cannot " + aSubject.aVerb + " " + aSubject.aTarget;
    ucb::InteractiveIOException aIO;
    ucb::InteractivePLIXOException aPlixo;
    // The provider's own texts are for programs that match them; people get
    // a line of ours.
    if (rRequest.get(aIO)) {
        rCode = codeName(aIO.Code);
        rProviderText = toUtf8(aIO.Message);
        // An I/O request's text, where there is one, is written for people.
        aMessage += ": " + (aIO.Message.empty() ? reasonOf(aIO.Code) : rProviderText);
    } else if (rRequest.get(aPlixo)) {
        rId = aPlixo.ID;
        rProviderText = toUtf8(aPlixo.Message);
        // The transfer's refusal has a fixed text, for programs; a cause
        // seen here, or the failing call's that it carries, is named instead.
        if (!aSubject.aReason.empty())
            aMessage += ": " + aSubject.aReason;
        else if (aPlixo.ID != hierarchy::TRANSFER_REFUSED_REQUEST_ID)
            aMessage += ": " + rProviderText;
        else if (!aPlixo.Arguments.empty())
            aMessage += ": " + toUtf8(aPlixo.Arguments[0]);
    }
    return aMessage;
}

void InteractionHandler::handle(const Reference<task::XInteractionRequest>& xRequest)
{
    if (!xRequest.is())
        return;
    // Held until the request is answered and reported, so questions from several threads do not
    // mix on the terminal. confirm() takes the same mutex and must not be called from in here.
    std::lock_guard aGuard(m_aMutex);
    // In silent mode the request is aborted without a question, record or message; if it offers no
    // abort, nothing is selected.
    if (m_fSilent && m_fSilent()) {
        for (auto& [aName, xContinuation] : namedContinuations(xRequest->getContinuations()))
            if (aName == "abort")
                xContinuation->select();
        return;
    }
    Any aRequest = xRequest->getRequest();
    std::string aCode;
    // Marks a request without an ID, whose record then has no "id" field.
    long long nId = -1;
    std::string aProviderText;
    std::string aMessage = describe(aRequest, aCode, nId, aProviderText);
    // Kept as a list beside the set of names below: the record shows the request's order, while
    // choose() needs only to know what is offered.
    auto aOffered = namedContinuations(xRequest->getContinuations());

    bool bAsked = false;
    std::set<std::string> aNames;
    for (const auto& aEntry : aOffered)
        aNames.insert(aEntry.first);
    std::string aChoice = choose(aMessage, aNames, bAsked);
    // An empty choice equals no name, so then no continuation is selected.
    for (auto& [aName, xContinuation] : aOffered) {
        if (aName == aChoice)
            xContinuation->select();
    }

    if (m_rOutput.json()) {
        // Here the name stands for the text of a JSON array, hiding the set above. A size over 1
        // means an element is already in: "[" becomes ["abort" and then ["abort","retry".
        std::string aNames = "[";
        for (const auto& aEntry : aOffered)
            aNames += (aNames.size() > 1 ? "," : "") + jsonString(aEntry.first);
        JsonRecord aRecord("interaction");
        aRecord.text("request", aRequest.getValueTypeName());
        if (!aCode.empty())
            aRecord.raw("code", jsonString(aCode));
        if (nId >= 0)
            aRecord.number("id", nId);
        aRecord.raw("message", jsonString(aProviderText))
            .raw("reason", jsonString(aMessage))
            .raw("continuations", aNames + "]")
            .raw("answer", aChoice.empty() ? "null" : jsonString(aChoice));
        m_rOutput.record(aRecord);
        // Sent out at once, so that a program reading the records sees the answer before the
        // command goes on.
        m_rOutput.flush();
    }
    // A question asked on the terminal has had its line; else this is it.
    if (!bAsked)
        std::fprintf(stderr, "vdesk: %s\n", aMessage.c_str());
}

// Yes only for an explicit "approve". No abort is offered, so end of input or a preset answer such
// as "retry" gives an empty choice, shown as null in JSON and taken as no.
bool InteractionHandler::confirm(const std::string& rQuestion)
{
    std::lock_guard aGuard(m_aMutex);
    bool bAsked = false;
    std::string aChoice = choose(rQuestion, { "approve", "disapprove" }, bAsked);
    if (m_rOutput.json()) {
        m_rOutput.record(JsonRecord("interaction")
                             .raw("request", "\"question\"")
                             .raw("reason", jsonString(rQuestion))
                             .raw("continuations", "[\"approve\",\"disapprove\"]")
                             .raw("answer", aChoice.empty() ? "null" : jsonString(aChoice)));
        m_rOutput.flush();
    }
    return aChoice == "approve";
}

// On a terminal the user is asked and the preset answer is not looked at; otherwise the preset
// answer counts if it is offered. rAsked tells the caller that the message has already been shown.
std::string InteractionHandler::choose(
    const std::string& rMessage, const std::set<std::string>& rOffered, bool& rAsked)
{
    if (interactive() && !rOffered.empty()) {
        rAsked = true;
        std::string aPrompt;
        for (const char* pName : { "abort", "retry", "approve", "disapprove" }) {
            // Brackets the letter that is enough as an answer, as in "[a]bort, [r]etry".
            if (rOffered.count(pName))
                aPrompt += std::string(aPrompt.empty() ? "" : ", ") + "[" + pName[0] + "]"
                    + (pName + 1);
        }
        // Until the answer is one of those offered, or the input ends.
        for (char aLine[64] = {};;) {
            std::fprintf(stderr, "vdesk: %s. %s? ", rMessage.c_str(), aPrompt.c_str());
            if (!std::fgets(aLine, sizeof aLine, stdin))
                break;
            for (const std::string& aName : rOffered) {
                // Takes the first letter alone or the whole word, each ended by a newline: "r" or
                // "retry", but not "ret". An empty line matches nothing and the question is put
                // again.
                if (aName[0] == aLine[0] && (aLine[1] == '\n' || aName + "\n" == aLine))
                    return aName;
            }
        }
    } else if (rOffered.count(m_aAnswer)
        && (m_aAnswer != "retry" || ++s_aSubject.nRetries <= MAX_UNATTENDED_RETRIES)) {
        // Only an offered "retry" is counted: the first three for a subject are given, the fourth
        // falls through to the abort below. Other answers have no limit.
        return m_aAnswer;
    }
    // Reached when the input ends, the preset answer is not offered or the retries are used up.
    // Abort is preferred; without it the empty string tells the caller to select nothing.
    return rOffered.count("abort") ? "abort" : "";
}

} // namespace vdesk

// A task environment whose handler answers interactions from a script.
#include "support/ScriptedEnvironment.hpp"

namespace com::kel::vona::test {

// Plays the user's side of an interaction for a test: it offers itself as interaction handler,
// records what it was asked and selects the continuation the script names. handle() stores the
// request without its context, runs the m_aBeforeAnswer hook, then takes one answer off
// m_aAnswers. The mutex guards both the records and the script, and codes() reads the records back
// under it.
Any ScriptedEnvironment::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this),
        static_cast<task::XInteractionHandler*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void ScriptedEnvironment::handle(const Reference<task::XInteractionRequest>& xRequest)
{
    {
        Guard aGuard(m_aMutex);
        m_aRequests.push_back(withoutContext(xRequest->getRequest()));
        m_aOffered.push_back(xRequest->getContinuations().getLength());
    }
    // The mutex is released by now, so the hook may call codes() or wait for a thread that does.
    if (m_aBeforeAnswer)
        m_aBeforeAnswer();
    // With answers {2, 0} the first request selects retry and the second abort; a third finds the
    // script empty and aborts.
    const bool bRetry = nextAnswerIsRetry();
    for (const auto& xContinuation : xRequest->getContinuations()) {
        const bool bIsRetry = Reference<task::XInteractionRetry>(xContinuation, Query).is();
        const bool bIsAbort = Reference<task::XInteractionAbort>(xContinuation, Query).is();
        if ((bRetry && bIsRetry) || (!bRetry && bIsAbort))
            xContinuation->select();
    }
}

bool ScriptedEnvironment::nextAnswerIsRetry()
{
    Guard aGuard(m_aMutex);
    if (m_aAnswers.empty())
        return false;
    const bool bRetry = m_aAnswers.front() == 2;
    m_aAnswers.erase(m_aAnswers.begin());
    return bRetry;
}

std::vector<ucb::IOErrorCode> ScriptedEnvironment::codes() const
{
    Guard aGuard(m_aMutex);
    std::vector<ucb::IOErrorCode> aCodes;
    for (const Any& rRequest : m_aRequests)
        aCodes.push_back(rRequest.get<ucb::InteractiveIOException>().Code);
    return aCodes;
}

// Takes no lock itself: handle() calls it with m_aMutex held. Every path pushes one flag, which
// keeps m_aHadContext in step with m_aRequests.
Any ScriptedEnvironment::withoutContext(const Any& rRequest)
{
    ucb::InteractiveIOException aIO;
    ucb::InteractivePLIXOException aTransfer;
    if (rRequest.get(aIO)) {
        m_aHadContext.push_back(aIO.Context.is());
        aIO.Context.clear();
        return Any(aIO);
    }
    if (rRequest.get(aTransfer)) {
        m_aHadContext.push_back(aTransfer.Context.is());
        aTransfer.Context.clear();
        return Any(aTransfer);
    }
    m_aHadContext.push_back(false);
    return rRequest;
}

} // namespace com::kel::vona::test

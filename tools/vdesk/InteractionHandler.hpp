#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <com/kel/vona/task.hpp>
#include <vona/WeakObject.hpp>

namespace vdesk {

class Output;

// Answers the provider's interaction requests: on a terminal by asking the
// user, otherwise with the --answer choice (abort when none is given or the
// choice is not offered). Every request is also reported on standard error.
class InteractionHandler final : public vona::WeakObject, public vona::task::XInteractionHandler {
public:
    InteractionHandler(Output& rOutput, std::string aAnswer);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // What the command running on this thread does, for the message: "open",
    // "/home/u/x"; the cause to name for a refusal that names none ("" for
    // none known). Requests come on the thread of the task they belong to.
    void setSubject(
        const std::string& rVerb, const std::string& rTarget, const std::string& rReason);

    void handle(const vona::Reference<vona::task::XInteractionRequest>& xRequest) override;

    // A question of the client's own, answered approve or disapprove: on a terminal by the
    // user, otherwise with the --answer choice; true only when approved.
    bool confirm(const std::string& rQuestion);

    // While the test holds, requests are answered with abort and not shown:
    // they follow from a failure that the command reports itself.
    void silenceWhile(std::function<bool()> fSilent) { m_fSilent = std::move(fSilent); }

private:
    std::string describe(const vona::Any& rRequest, std::string& rCode, long long& rId,
        std::string& rProviderText) const;
    std::string choose(
        const std::string& rMessage, const std::set<std::string>& rOffered, bool& rAsked);

    Output& m_rOutput;
    std::string m_aAnswer;
    std::function<bool()> m_fSilent;
    // One request at a time: tasks of several threads may ask at once, and
    // the user answers one question after the other.
    std::mutex m_aMutex;
};

} // namespace vdesk

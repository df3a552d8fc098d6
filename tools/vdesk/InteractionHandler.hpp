#pragma once

#include <map>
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

    // What the running command does, for the message: "open", "/home/u/x".
    void setSubject(const std::string& rVerb, const std::string& rTarget);

    void handle(const vona::Reference<vona::task::XInteractionRequest>& xRequest) override;

private:
    std::string describe(const vona::Any& rRequest, std::string& rCode, long long& rId) const;
    std::string choose(const std::string& rMessage,
        const std::map<std::string, vona::Reference<vona::task::XInteractionContinuation>>&
            rOffered);

    Output& m_rOutput;
    std::string m_aAnswer;
    std::string m_aVerb;
    std::string m_aTarget;
    int m_nRetries = 0;
};

} // namespace vdesk

/*
 * Joins subject and cause into one message, "subject: cause", and also keeps each separately.
 */
#include <vona/client/ClientError.hpp>

namespace com::kel::vona::client {

ClientError::ClientError(const std::string& rSubject, const std::string& rCause)
    : std::runtime_error(rSubject + ": " + rCause)
    , m_aSubject(rSubject)
    , m_aCause(rCause)
{
}

} // namespace com::kel::vona::client

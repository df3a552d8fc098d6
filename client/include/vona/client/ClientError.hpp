#pragma once

/// @file
/// The one exception of the client layer.

#include <stdexcept>
#include <string>

namespace com::kel::vona::client {

/// A failure of the client layer: what it was about (a path, a file URI, a service name, the
/// registry) and why it failed, in words ("no such file or directory", "permission denied").
/// what() is "subject: cause".
class ClientError : public std::runtime_error {
public:
    ClientError(const std::string& rSubject, const std::string& rCause);

    /// The path, URI or name the failure is about.
    const std::string& subject() const noexcept { return m_aSubject; }
    /// Why it failed.
    const std::string& cause() const noexcept { return m_aCause; }

private:
    std::string m_aSubject;
    std::string m_aCause;
};

} // namespace com::kel::vona::client

#pragma once

#include <stdexcept>
#include <string>

namespace vdesk {

// Exit codes: 1 the work was not done (task aborted, target missing), 2 usage.
inline constexpr int EXIT_NOT_DONE = 1;
inline constexpr int EXIT_USAGE = 2;

// A failure that ends the command with one line on standard error.
class Failure : public std::runtime_error {
public:
    Failure(int nExitCode, const std::string& rMessage)
        : std::runtime_error(rMessage)
        , m_nExitCode(nExitCode)
    {
    }
    int exitCode() const { return m_nExitCode; }

private:
    int m_nExitCode;
};

} // namespace vdesk

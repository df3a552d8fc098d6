// The I/O error code reported to a handler for a system error number.
#include "interaction/IOErrorCodeMapping.hpp"

#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

#include <cerrno>

namespace com::kel::vona::hierarchy {

// A fixed switch turns errno values into codes, and systemErrorCause calls it to decide whether
// words are needed. A number given its own case here therefore loses its message text there.
ucb::IOErrorCode mapSystemError(Int32 nSystemError)
{
    using ucb::IOErrorCode;
    switch (nSystemError) {
    case EPERM:
        return IOErrorCode::INVALID_ACCESS;
    case ENOENT:
        return IOErrorCode::NOT_EXISTING;
    case EACCES:
        return IOErrorCode::ACCESS_DENIED;
    case EFAULT:
        return IOErrorCode::NOT_EXISTING_PATH;
    case EEXIST:
        return IOErrorCode::ALREADY_EXISTING;
    case EXDEV:
        return IOErrorCode::DIFFERENT_DEVICES;
    case EISDIR:
        return IOErrorCode::NO_FILE;
    case EINVAL:
        return IOErrorCode::INVALID_PARAMETER;
    default:
        return IOErrorCode::GENERAL;
    }
}

String systemErrorCause(Int32 nSystemError)
{
    // Zero and negative numbers also map to GENERAL, so they are turned away first. ENOENT yields
    // an empty text, ENOSPC goes on to the lookup.
    if (nSystemError <= 0 || mapSystemError(nSystemError) != ucb::IOErrorCode::GENERAL)
        return String();
    return fromUtf8(systemErrorText(nSystemError));
}

} // namespace com::kel::vona::hierarchy

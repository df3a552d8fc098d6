#pragma once

/// @file
/// The IDs of the desktop provider's own interaction requests.

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

/// The IDs of the desktop provider's interaction requests (ucb::InteractivePLIXOException): a
/// client tells one request from another by its ID, never by its text, which is for people.

/// The provider refuses a transfer it does not make (a copy, a taken target, another scheme); the
/// request's first argument, where there is one, is the system's cause.
inline constexpr Int32 TRANSFER_REFUSED_REQUEST_ID = 122962;
/// A move across file systems left in their place the items that changed while they were copied;
/// the request's arguments are their paths.
inline constexpr Int32 TRANSFER_LEFT_IN_PLACE_REQUEST_ID = 122963;

} // namespace com::kel::vona::hierarchy

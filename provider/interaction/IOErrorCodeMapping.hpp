#pragma once

#include <com/kel/vona/ucb.hpp>

namespace com::kel::vona::hierarchy {

// The I/O error code reported to a handler for a system error number.
ucb::IOErrorCode mapSystemError(Int32 nSystemError);

} // namespace com::kel::vona::hierarchy

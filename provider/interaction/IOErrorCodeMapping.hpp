#pragma once

#include <com/kel/vona/ucb.hpp>

namespace com::kel::vona::hierarchy {

// The I/O error code reported to a handler for a system error number.
ucb::IOErrorCode mapSystemError(Int32 nSystemError);

// The cause, in words, of a system error that its code does not name (GENERAL covers disk full,
// names too long and many more): the request carries it as its message. Empty when the code
// says it all.
String systemErrorCause(Int32 nSystemError);

} // namespace com::kel::vona::hierarchy

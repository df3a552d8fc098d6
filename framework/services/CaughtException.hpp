#pragma once

#include <vona/Any.hpp>

namespace com::kel::vona {

// The exception being handled, as an Any holding the framework exception it is (the most
// specific one known here); other C++ exceptions become a lang::RuntimeException with their
// message. Call only inside a catch block.
Any currentExceptionAsAny();

} // namespace com::kel::vona

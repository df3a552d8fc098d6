#pragma once

/// @file
/// Module com.kel.vona.loader: failures of the component loader.

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona::loader {

/// A registered service whose component could not be brought up: its library
/// is missing or cannot be loaded, lacks the factory entry point, or gave no
/// factory. The message names the library and the service.
class CannotActivateFactoryException : public lang::RuntimeException {
    VONA_EXCEPTION(com.kel.vona.loader.CannotActivateFactoryException)
    using RuntimeException::RuntimeException;
};

} // namespace com::kel::vona::loader

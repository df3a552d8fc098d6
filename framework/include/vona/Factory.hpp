#pragma once

/// @file
/// Factories of one implementation.

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona {

/// Makes one instance of an implementation, given the service manager.
using InstanceFunction
    = Reference<lang::XInterface> (*)(const Reference<lang::XMultiServiceFactory>&);

/// A factory for one implementation: every createInstance calls the instance
/// function with the service manager; createInstanceWithArguments then hands
/// the arguments to the instance's XInitialization::initialize (arguments for
/// an instance without it throw lang::IllegalArgumentException). It answers XServiceInfo
/// with the implementation name and the service names. Empty when the
/// function is null.
Reference<lang::XSingleServiceFactory> createSingleFactory(
    const Reference<lang::XMultiServiceFactory>& xServiceManager, const String& rImplementationName,
    InstanceFunction pCreateInstance, const Sequence<String>& rServiceNames);

} // namespace com::kel::vona

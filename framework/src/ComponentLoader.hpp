#pragma once

#include <string>

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona {

// Loads the library (it stays loaded) and asks its createComponentFactory for
// the implementation's factory. Throws loader::CannotActivateFactoryException
// naming the library and rServiceName when any step fails.
Reference<lang::XSingleServiceFactory> activateComponentFactory(const std::string& rLibrary,
    const String& rImplementationName, const String& rServiceName,
    const Reference<lang::XMultiServiceFactory>& xServiceManager);

} // namespace com::kel::vona

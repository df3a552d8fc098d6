#pragma once

/// @file
/// The service manager booted from a component registry.

#include <initializer_list>
#include <string>

#include <com/kel/vona/loader.hpp>
#include <vona/Factory.hpp>

namespace com::kel::vona {

/// A service manager booted from a registry file that vona-register wrote
/// (an empty path: built-in services only). Per implementation the registry
/// holds "/<impl>/VONA/LOCATION" (the library, absolute or relative to the
/// registry file's folder) and a key "/<impl>/VONA/SERVICES/<service>" per
/// service. The first request for a service of a library loads it and asks its
/// createComponentFactory; the factory is kept for later requests.
///
/// createInstance gives an empty reference for a service nobody offers and
/// throws loader::CannotActivateFactoryException when the component of a
/// registered service cannot be brought up. Built-in services come before the
/// registry's. Components and instances receive a handle on the manager that
/// does not keep it alive (the manager keeps their factories, so a counted
/// reference would be a cycle); once the manager is gone the handle throws
/// lang::RuntimeException. Libraries stay loaded for the life of the process.
/// Throws registry::InvalidRegistryException when the registry cannot be read.
Reference<lang::XMultiServiceFactory> createServiceManager(const std::string& rRegistryPath);

/// Adds a service that needs no library, for every service manager, present and
/// future. A later registration of the same implementation name replaces the
/// earlier one; for a service offered twice the later registration wins.
void registerBuiltinService(const String& rImplementationName,
    const Sequence<String>& rServiceNames, InstanceFunction pCreateInstance);

/// Registers a built-in service from a static object:
/// static const vona::BuiltinServiceRegistration aPump(u"impl", {u"service"}, &create);
struct BuiltinServiceRegistration {
    BuiltinServiceRegistration(const char16_t* pImplementationName,
        std::initializer_list<const char16_t*> aServiceNames, InstanceFunction pCreateInstance);
};

} // namespace com::kel::vona

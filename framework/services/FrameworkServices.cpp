// The framework's own services, offered by every service manager without a library.

#include "ConfigManager.hpp"
#include "ContentBroker.hpp"
#include "DataPump.hpp"

#include <vona/ServiceManager.hpp>

namespace com::kel::vona {

namespace {

// Registers three built-in services. Each file-scope registration ties an implementation name and
// its service names to one create function, which makes a new object and returns it as the base
// interface. Only the content broker is handed the service manager; the other two ignore it.
Reference<lang::XInterface> createPump(const Reference<lang::XMultiServiceFactory>&)
{
    return Reference<lang::XInterface>(static_cast<io::XActiveDataControl*>(new io::DataPump()));
}

Reference<lang::XInterface> createBroker(
    const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    return Reference<lang::XInterface>(
        static_cast<ucb::XContentProvider*>(new ucb::ContentBroker(xServiceManager)));
}

Reference<lang::XInterface> createConfigManager(const Reference<lang::XMultiServiceFactory>&)
{
    return Reference<lang::XInterface>(
        static_cast<frame::XConfigManager*>(new config::ConfigManager()));
}

// These have static storage, so they are constructed during static initialisation; nothing in here
// calls the create functions directly.
const BuiltinServiceRegistration aPump(
    u"com.kel.vona.io.comp.DataPump", { u"com.kel.vona.io.Pump" }, &createPump);
const BuiltinServiceRegistration aBroker(u"com.kel.vona.ucb.comp.ContentBroker",
    { u"com.kel.vona.ucb.UniversalContentBroker" }, &createBroker);
const BuiltinServiceRegistration aConfig(u"com.kel.vona.config.comp.ConfigManager",
    { u"com.kel.vona.config.SpecialConfigManager" }, &createConfigManager);

} // namespace

} // namespace com::kel::vona

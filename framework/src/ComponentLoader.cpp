// Loading a component library and asking it for a factory.
#include "ComponentLoader.hpp"

#include <dlfcn.h>

#include <com/kel/vona/loader.hpp>
#include <vona/ComponentEntry.hpp>
#include <vona/Mapping.hpp>
#include <vona/TextConversion.hpp>

namespace com::kel::vona {

namespace {

// Does not return, which is why the checks in activateComponentFactory() need no return after
// calling it.
[[noreturn]] void fail(
    const std::string& rLibrary, const String& rServiceName, const std::string& rWhat)
{
    String aLibrary
        = convertTextToUnicode(rLibrary, VONA_TEXTENCODING_UTF8, VONA_TEXTTOUNICODE_FLAGS);
    throw loader::CannotActivateFactoryException(
        u"service " + rServiceName + u": library " + aLibrary + u": " + fromUtf8(rWhat));
}

// dlerror() mostly begins with the library's path, which the message has already.
std::string loadError(const std::string& rLibrary)
{
    // dlerror() reports the latest failure and clears it, so it must be read once and before
    // another dl call. The rfind() at position 0 is a prefix test: "/opt/a.so: no such file"
    // becomes "no such file".
    std::string aError = ::dlerror();
    return aError.rfind(rLibrary + ": ", 0) == 0 ? aError.substr(rLibrary.size() + 2) : aError;
}

} // namespace

Reference<lang::XSingleServiceFactory> activateComponentFactory(const std::string& rLibrary,
    const String& rImplementationName, const String& rServiceName,
    const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    // RTLD_NOW makes a missing symbol fail here, where it can be reported, and not in a later
    // call. The handle is not closed on any path, since the factory's code lives in the library.
    void* pLibrary = ::dlopen(rLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
        fail(rLibrary, rServiceName, "cannot be loaded: " + loadError(rLibrary));
    auto pCreateFactory = reinterpret_cast<CreateComponentFactoryFunction>(
        ::dlsym(pLibrary, CREATE_COMPONENT_FACTORY_SYMBOL));
    if (!pCreateFactory)
        fail(rLibrary, rServiceName, "has no createComponentFactory");
    void* pFactory
        = pCreateFactory(rImplementationName.c_str(), toEnvironmentPointer(xServiceManager));
    if (!pFactory)
        fail(rLibrary, rServiceName, "gave no factory for " + toUtf8(rImplementationName));
    // Source and target are the same environment, so the mapping serves as a checked query: it
    // gives null if the object is no single-service factory.
    Mapping aMapping = getMappingByName(u"vona", u"vona", String());
    Reference<lang::XSingleServiceFactory> xFactory
        = aMapping.mapTo<lang::XSingleServiceFactory>(pFactory);
    // Gives back the reference received from the library; xFactory holds its own. Doing this
    // before the check spares the failure path a leak.
    static_cast<lang::XInterface*>(pFactory)->release();
    if (!xFactory.is())
        fail(rLibrary, rServiceName, "gave an object that is no single-service factory");
    return xFactory;
}

} // namespace com::kel::vona

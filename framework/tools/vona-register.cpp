// vona-register [--relative] REGISTRY LIBRARY...
//
// Records component libraries in a registry file: each library's
// writeComponentInfo fills a scratch registry, whose keys then replace the
// library's implementations in REGISTRY, together with the library's location
// (absolute, or with --relative relative to the folder of REGISTRY).
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <vona/ComponentEntry.hpp>
#include <vona/Mapping.hpp>
#include <vona/Path.hpp>
#include <vona/Registry.hpp>
#include <vona/TextConversion.hpp>

using namespace com::kel::vona;
namespace fs = std::filesystem;

namespace {

struct Failure {
    std::string aMessage;
};

void copyKey(
    const Reference<registry::XRegistryKey>& xFrom, const Reference<registry::XRegistryKey>& xTo)
{
    if (xFrom->hasValue())
        xTo->setStringValue(xFrom->getStringValue());
    for (const Reference<registry::XRegistryKey>& xChild : xFrom->openKeys()) {
        copyKey(xChild, xTo->createKey(basenameOf(xChild->getKeyName())));
    }
}

// The keys that the library's writeComponentInfo makes, in a registry of their own.
Reference<registry::XSimpleRegistry> describeLibrary(const std::string& rLibrary)
{
    void* pLibrary = ::dlopen(rLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary) {
        // dlerror() mostly begins with the path, which the message has already.
        std::string aError = ::dlerror();
        throw Failure { aError.rfind(rLibrary + ": ", 0) == 0 ? aError.substr(rLibrary.size() + 2)
                                                              : aError };
    }
    auto pWriteInfo = reinterpret_cast<WriteComponentInfoFunction>(
        ::dlsym(pLibrary, WRITE_COMPONENT_INFO_SYMBOL));
    if (!pWriteInfo)
        throw Failure { "has no writeComponentInfo" };
    Reference<registry::XSimpleRegistry> xScratch = createMemoryRegistry();
    if (!pWriteInfo(toEnvironmentPointer(xScratch->getRootKey())))
        throw Failure { "writeComponentInfo failed" };
    if (xScratch->getRootKey()->getKeyNames().empty())
        throw Failure { "registered no implementation" };
    return xScratch;
}

struct Library {
    fs::path aLocation; // as it is to be recorded
    Reference<registry::XSimpleRegistry> xKeys;
};

// Replaces the library's implementations in the registry by its new keys.
void recordLibrary(const Reference<registry::XRegistryKey>& xRoot, const Library& rLibrary)
{
    for (const Reference<registry::XRegistryKey>& xImplementation :
        rLibrary.xKeys->getRootKey()->openKeys()) {
        String aName = xImplementation->getKeyName();
        if (xRoot->openKey(aName).is())
            xRoot->deleteKey(aName);
        Reference<registry::XRegistryKey> xTarget = xRoot->createKey(aName);
        copyKey(xImplementation, xTarget);
        xTarget->createKey(u"VONA/LOCATION")
            ->setStringValue(pathToString(rLibrary.aLocation.string(), VONA_TEXTENCODING_UTF8));
    }
}

int usage()
{
    std::fputs("usage: vona-register [--relative] REGISTRY LIBRARY...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool bRelative = false;
    std::vector<std::string> aArguments;
    for (int i = 1; i < argc; ++i) {
        std::string aArgument = argv[i];
        if (aArgument == "--relative")
            bRelative = true;
        else if (aArgument.rfind("--", 0) == 0)
            return usage();
        else
            aArguments.push_back(aArgument);
    }
    if (aArguments.size() < 2)
        return usage();
    const std::string& rRegistry = aArguments[0];
    std::string aCurrent = rRegistry;
    try {
        // Every library is described before the registry is touched, so that a
        // failure leaves the registry as it was.
        fs::path aFolder = fs::absolute(rRegistry).lexically_normal().parent_path();
        std::vector<Library> aLibraries;
        for (std::size_t i = 1; i < aArguments.size(); ++i) {
            aCurrent = aArguments[i];
            fs::path aPath = fs::absolute(aCurrent).lexically_normal();
            aLibraries.push_back({ bRelative ? aPath.lexically_relative(aFolder) : aPath,
                describeLibrary(aPath.string()) });
        }
        aCurrent = rRegistry;
        Reference<registry::XSimpleRegistry> xRegistry = createSimpleRegistry();
        xRegistry->open(pathToString(rRegistry, VONA_TEXTENCODING_UTF8), false, true);
        for (const Library& rLibrary : aLibraries)
            recordLibrary(xRegistry->getRootKey(), rLibrary);
        xRegistry->close();
    } catch (const Failure& rFailure) {
        std::fprintf(
            stderr, "vona-register: %s: %s\n", aCurrent.c_str(), rFailure.aMessage.c_str());
        return 1;
    } catch (const std::exception& rError) {
        std::fprintf(stderr, "vona-register: %s: %s\n", aCurrent.c_str(), rError.what());
        return 1;
    }
    return 0;
}

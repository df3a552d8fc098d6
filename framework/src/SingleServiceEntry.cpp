// The entry points' work for a library of one service.
#include <vona/SingleServiceEntry.hpp>

#include <com/kel/vona/registry.hpp>
#include <vona/Mapping.hpp>

#include <cstring>

namespace com::kel::vona {

namespace {

// Does the work of a component library's entry points when it offers a single service: writeInfo
// enters the service in the registry, and createFactory hands out a factory for it. Callers pass
// and receive raw pointers of the "vona" environment, so both map these to local references, and
// createFactory maps its result back.
constexpr char16_t VONA_ENVIRONMENT[] = u"vona";
constexpr char16_t LOCAL_ENVIRONMENT[] = u"kelabi5";

} // namespace

bool SingleServiceEntry::writeInfo(void* pRegistryKey) const
{
    if (!pRegistryKey)
        return false;
    Mapping aToLocal = getMappingByName(VONA_ENVIRONMENT, LOCAL_ENVIRONMENT, String());
    Reference<registry::XRegistryKey> xKey = aToLocal.mapTo<registry::XRegistryKey>(pRegistryKey);
    if (!xKey.is())
        return false;
    // The key's path alone carries the information, as in "/Impl/VONA/SERVICES/Service"; no value
    // is set.
    xKey->createKey(String(u"/") + pImplementationName + u"/VONA/SERVICES/" + pServiceName);
    return true;
}

void* SingleServiceEntry::createFactory(const char16_t* pAskedName, void* pServiceManager) const
{
    // A null result tells the caller that this library has no such implementation.
    if (!pAskedName || String(pAskedName) != pImplementationName)
        return nullptr;
    Mapping aToLocal = getMappingByName(VONA_ENVIRONMENT, LOCAL_ENVIRONMENT, String());
    Mapping aToVona = getMappingByName(LOCAL_ENVIRONMENT, VONA_ENVIRONMENT, String());
    Reference<lang::XMultiServiceFactory> xServiceManager;
    // Without a service manager the reference stays empty and the factory is still asked for.
    if (pServiceManager)
        xServiceManager = aToLocal.mapTo<lang::XMultiServiceFactory>(pServiceManager);
    Reference<lang::XSingleServiceFactory> xFactory = createSingleFactory(xServiceManager,
        pImplementationName, pCreateInstance, Sequence<String>({ String(pServiceName) }));
    if (!xFactory.is())
        return nullptr;
    return aToVona.mapInterface(
        toEnvironmentPointer(xFactory), getType<lang::XSingleServiceFactory>());
}

VersionRecord* newVersionRecord(const char* pBuildTime, const char* pBuildDate)
{
    // The braces zero the record, so the strncpy calls below, which stop one byte short, leave
    // ended strings. The caller owns the record.
    auto* pRecord = new VersionRecord {};
    std::strncpy(pRecord->buildTime, pBuildTime, sizeof pRecord->buildTime - 1);
    std::strncpy(pRecord->buildDate, pBuildDate, sizeof pRecord->buildDate - 1);
    std::strcpy(pRecord->versionNumber, "1");
    pRecord->minorLetter = 'a';
    std::strcpy(pRecord->buildNumber, "1");
    return pRecord;
}

} // namespace com::kel::vona

#pragma once

#include <vona/ComponentEntry.hpp>
#include <vona/Factory.hpp>

namespace com::kel::vona {

// A library that offers one service by one implementation has the same entry
// points but for its names and its instance function; these do their work, so
// that its writeComponentInfo, createComponentFactory and GetVersionInfo are one
// macro (below).
struct SingleServiceEntry {
    const char16_t* pImplementationName;
    const char16_t* pServiceName;
    InstanceFunction pCreateInstance;

    // Creates the implementation's key below pRegistryKey; false without a key.
    bool writeInfo(void* pRegistryKey) const;
    // An acquired factory in the "vona" environment, or null for another
    // implementation name.
    void* createFactory(const char16_t* pAskedName, void* pServiceManager) const;
};

// The record GetVersionInfo hands out, stamped with the caller's build time and
// date (its __TIME__ and __DATE__).
VersionRecord* newVersionRecord(const char* pBuildTime, const char* pBuildDate);

} // namespace com::kel::vona

// Defines the library's three entry points by its SingleServiceEntry; the version
// record is stamped where the macro stands.
#define VONA_SINGLE_SERVICE_ENTRIES(rEntry)                                                        \
    VONA_DECLARE_COMPONENT_ENTRIES();                                                              \
    VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey)                              \
    {                                                                                              \
        return (rEntry).writeInfo(pRegistryKey);                                                   \
    }                                                                                              \
    VONA_COMPONENT_EXPORT void* createComponentFactory(                                            \
        const char16_t* pImplementationName, void* pServiceManager)                                \
    {                                                                                              \
        return (rEntry).createFactory(pImplementationName, pServiceManager);                       \
    }                                                                                              \
    VONA_COMPONENT_EXPORT ::com::kel::vona::VersionRecord* GetVersionInfo()                        \
    {                                                                                              \
        return ::com::kel::vona::newVersionRecord(__TIME__, __DATE__);                             \
    }

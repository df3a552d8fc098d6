#pragma once

#include <cstddef>

namespace com::kel::vona {

// The build stamp a component library hands out. Text fields end with a zero
// byte inside their field; minorLetter is one letter without terminator.
struct VersionRecord {
    char buildTime[20];
    char buildDate[20];
    char versionNumber[5];
    char minorLetter;
    char buildNumber[5];
};
static_assert(sizeof(VersionRecord) == 51, "the version record is 51 bytes");
static_assert(offsetof(VersionRecord, buildDate) == 20
        && offsetof(VersionRecord, versionNumber) == 40
        && offsetof(VersionRecord, minorLetter) == 45 && offsetof(VersionRecord, buildNumber) == 46,
    "the version record's fields sit at fixed offsets");

// The loader finds a component library by these three plain exported
// functions. Interface pointers are in the "vona" environment (see Mapping.hpp).
//
// writeComponentInfo(pRegistryKey): pRegistryKey is an XRegistryKey or null;
//   the library creates the keys of its implementations below it.
// createComponentFactory(pImplementationName, pServiceManager): a zero-ended
//   16-bit name and an XMultiServiceFactory or null; returns an acquired
//   XSingleServiceFactory, or null.
// GetVersionInfo(): a new record, made with new VersionRecord on every call;
//   the caller deletes it.
using WriteComponentInfoFunction = bool (*)(void* pRegistryKey);
using CreateComponentFactoryFunction
    = void* (*)(const char16_t* pImplementationName, void* pServiceManager);
using GetVersionInfoFunction = VersionRecord* (*)();

inline constexpr char WRITE_COMPONENT_INFO_SYMBOL[] = "writeComponentInfo";
inline constexpr char CREATE_COMPONENT_FACTORY_SYMBOL[] = "createComponentFactory";
inline constexpr char GET_VERSION_INFO_SYMBOL[] = "GetVersionInfo";

} // namespace com::kel::vona

// Exported whatever the library's default visibility is.
#define VONA_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

// Declares the three entry points; the library defines them with the same
// VONA_COMPONENT_EXPORT in front.
#define VONA_DECLARE_COMPONENT_ENTRIES()                                                           \
    VONA_COMPONENT_EXPORT bool writeComponentInfo(void* pRegistryKey);                             \
    VONA_COMPONENT_EXPORT void* createComponentFactory(                                            \
        const char16_t* pImplementationName, void* pServiceManager);                               \
    VONA_COMPONENT_EXPORT ::com::kel::vona::VersionRecord* GetVersionInfo()

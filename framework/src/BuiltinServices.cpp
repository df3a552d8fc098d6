// The services the framework itself offers, registered by name.
#include "BuiltinServices.hpp"

#include <algorithm>
#include <mutex>

#include <vona/ServiceManager.hpp>

namespace com::kel::vona {

namespace {

// Made on first use, since static registrations in other files may come first.
struct BuiltinTable {
    // Guards aServices; the three functions below that use the table hold it for their whole
    // access.
    std::mutex aMutex;
    std::vector<BuiltinService> aServices; // in the order of registration
};

BuiltinTable& table()
{
    static BuiltinTable aTable;
    return aTable;
}

} // namespace

void registerBuiltinService(const String& rImplementationName,
    const Sequence<String>& rServiceNames, InstanceFunction pCreateInstance)
{
    BuiltinTable& rTable = table();
    std::lock_guard aLock(rTable.aMutex);
    // An implementation registered again replaces its old entry and moves to the end. After A, B
    // and A once more the order is B, A, so findBuiltinService() now prefers A for a service both
    // offer.
    std::erase_if(rTable.aServices, [&](const BuiltinService& rService) {
        return rService.aImplementationName == rImplementationName;
    });
    rTable.aServices.push_back({ rImplementationName, rServiceNames, pCreateInstance });
}

// Meant to run as the constructor of a static object as well, possibly before main(); table()
// makes the table on that first call.
BuiltinServiceRegistration::BuiltinServiceRegistration(const char16_t* pImplementationName,
    std::initializer_list<const char16_t*> aServiceNames, InstanceFunction pCreateInstance)
{
    Sequence<String> aNames;
    for (const char16_t* pName : aServiceNames)
        aNames.push_back(pName);
    registerBuiltinService(pImplementationName, aNames, pCreateInstance);
}

bool findBuiltinService(const String& rServiceName, BuiltinService& rService)
{
    BuiltinTable& rTable = table();
    std::lock_guard aLock(rTable.aMutex);
    // Walks from the newest entry to the oldest, so the latest registration wins.
    for (auto it = rTable.aServices.rbegin(); it != rTable.aServices.rend(); ++it) {
        if (std::find(it->aServiceNames.begin(), it->aServiceNames.end(), rServiceName)
            != it->aServiceNames.end()) {
            // Copied while the lock is held: a later registration may move or erase the entry.
            // Without a match rService stays as it was.
            rService = *it;
            return true;
        }
    }
    return false;
}

// A name that two implementations offer appears twice here.
std::vector<String> getBuiltinServiceNames()
{
    BuiltinTable& rTable = table();
    std::lock_guard aLock(rTable.aMutex);
    std::vector<String> aNames;
    for (const BuiltinService& rService : rTable.aServices)
        aNames.insert(aNames.end(), rService.aServiceNames.begin(), rService.aServiceNames.end());
    return aNames;
}

} // namespace com::kel::vona

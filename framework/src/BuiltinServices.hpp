#pragma once

#include <vector>

#include <vona/Factory.hpp>

namespace com::kel::vona {

struct BuiltinService {
    String aImplementationName;
    Sequence<String> aServiceNames;
    InstanceFunction pCreateInstance = nullptr;
};

// The latest registration that offers rServiceName; false if none does.
bool findBuiltinService(const String& rServiceName, BuiltinService& rService);
std::vector<String> getBuiltinServiceNames();

} // namespace com::kel::vona

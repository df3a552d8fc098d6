// Saving environment variables and putting them back.
#include "support/SavedEnvironment.hpp"

#include <cstdlib>

namespace com::kel::vona::test {

SavedEnvironment::SavedEnvironment(std::vector<std::string> aNames)
{
    for (std::string& rName : aNames) {
        // The value is copied, as later changes to the environment may invalidate the pointer.
        // Unset is kept apart from empty.
        const char* pValue = std::getenv(rName.c_str());
        m_aSaved.emplace_back(
            std::move(rName), pValue ? std::optional<std::string>(pValue) : std::nullopt);
    }
}

// Variables that were unset at the start are removed again, not left empty.
SavedEnvironment::~SavedEnvironment()
{
    for (const auto& [rName, rValue] : m_aSaved)
        set(rName.c_str(), rValue ? rValue->c_str() : nullptr);
}

// An empty string still sets the variable; only null removes it.
void SavedEnvironment::set(const char* pName, const char* pValue)
{
    if (pValue)
        ::setenv(pName, pValue, 1);
    else
        ::unsetenv(pName);
}

} // namespace com::kel::vona::test

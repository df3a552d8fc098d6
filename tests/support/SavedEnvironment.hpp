#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace com::kel::vona::test {

// Keeps the values of some environment variables and puts them back (or
// removes them again) when it goes, so that a test may set them freely.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::vector<std::string> aNames);
    ~SavedEnvironment();
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

    // Sets the variable, or removes it for a null value.
    static void set(const char* pName, const char* pValue);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_aSaved;
};

} // namespace com::kel::vona::test

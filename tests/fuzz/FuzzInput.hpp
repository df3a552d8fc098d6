#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace com::kel::vona::fuzz {

// A private folder for the whole fuzzing process, made on first use; HOME and
// the XDG folders point into it, so that no input can reach the real home.
const std::string& scratchFolder();

// Writes the bytes to a file of the scratch folder (the same name each time,
// replaced whole) and returns its path.
std::string writeInput(const std::string& rName, const std::uint8_t* pData, std::size_t nSize);

} // namespace com::kel::vona::fuzz

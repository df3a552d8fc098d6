#pragma once

/// @file
/// Where a client finds the component registry that names the provider's libraries.

#include <string>

namespace com::kel::vona::client {

/// The registry to boot from, the first of
///  1. the file that the environment variable VONA_REGISTRY names (when set and not empty;
///     it must be readable),
///  2. vona.registry beside the executable, or in ../lib/vona/ from the executable's folder
///     (a program installed into the same prefix as the library),
///  3. vona.registry in the folder of the installed client library itself
///     (PREFIX/lib/vona/vona.registry, wherever the prefix was moved).
/// Throws ClientError naming the places searched when none holds a readable registry, or
/// naming VONA_REGISTRY's file when that one cannot be read.
std::string findRegistry();

} // namespace com::kel::vona::client

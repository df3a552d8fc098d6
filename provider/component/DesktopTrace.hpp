#pragma once

namespace com::kel::vona::hierarchy {

// Diagnostic texts of the provider. Silent unless the environment variable
// VONA_TRACE is set, then the text goes to standard error.
void desktopTrace(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));

} // namespace com::kel::vona::hierarchy

#pragma once

/// @file
/// Registries kept in text files or in memory.

#include <com/kel/vona/registry.hpp>

namespace com::kel::vona {

/// A registry kept in a readable text file: one key per line, its full path,
/// then a tab and its value when it has one (backslash escapes for backslash,
/// tab, CR and LF; UTF-8). Changes are kept in memory and written on close()
/// (or when the last reference goes), through a temporary file that replaces
/// the old one at once. The name given to open() is taken as UTF-8 (see
/// TextConversion.hpp for bytes that are not). Not opened yet.
Reference<registry::XSimpleRegistry> createSimpleRegistry();

/// An open, empty registry that lives only in memory.
Reference<registry::XSimpleRegistry> createMemoryRegistry();

} // namespace com::kel::vona

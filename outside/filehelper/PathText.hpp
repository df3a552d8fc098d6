#pragma once

#include <string>

namespace com::kel::vona::hierarchy::filehelper {

// Lexical path rules shared by the framework-string and the 8-bit operations,
// instantiated for std::string and std::u16string.
template <class S> S normalizePath(const S& rName);
template <class S> S lastComponent(const S& rPath);
template <class S> S parentPath(const S& rPath);
template <class S> S extensionOf(const S& rPath);

} // namespace com::kel::vona::hierarchy::filehelper

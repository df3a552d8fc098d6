#pragma once

/// @file
/// Module com.kel.vona.config: the configuration manager.

/// The configuration service offers a registry::XSimpleRegistry over the user's settings file
/// and a frame::XConfigManager for the variables in its values.
#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>

namespace com::kel::vona::config {

inline constexpr char16_t SpecialConfigManager[] = u"com.kel.vona.config.SpecialConfigManager";

} // namespace com::kel::vona::config

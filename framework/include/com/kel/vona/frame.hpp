#pragma once

/// @file
/// Module com.kel.vona.frame: the configuration manager's base interface.

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona::frame {

/// Expands the configuration's variables such as $(home), $(user) and $(temp) in a text.
class XConfigManager : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.frame.XConfigManager)
    virtual String substituteVariables(const String& rText) = 0;
};

} // namespace com::kel::vona::frame

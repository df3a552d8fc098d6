#pragma once

#include <string>

namespace com::kel::vona::hierarchy {

// The desktop's look as the GTK settings files in $XDG_CONFIG_HOME record it (gtk-4.0, then
// gtk-3.0 settings.ini, group "Settings"), where desktops without a settings daemon keep it.
class GtkSettings {
public:
    // The value of a key such as "gtk-icon-theme-name", empty when no file sets it.
    static std::string get(const std::string& rKey);
};

} // namespace com::kel::vona::hierarchy

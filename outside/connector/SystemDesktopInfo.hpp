#pragma once

#include <com/kel/vona/hierarchy.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

// The look of the desktop session from its GTK settings, read when asked.
class SystemDesktopInfo : public WeakObject, public XSystemDesktopInfo {
public:
    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // The theme, the icon theme in use (as the connector's icons come from it) and the font;
    // the theme falls back to Adwaita, the font to empty.
    SystemLookInfo getSystemLook() override;
};

} // namespace com::kel::vona::hierarchy

// The look of the desktop session from its GTK settings.
#include "SystemDesktopInfo.hpp"

#include <vona/TextConversion.hpp>

#include "GtkSettings.hpp"
#include "IconFinder.hpp"

namespace com::kel::vona::hierarchy {

namespace {

// Reads the GTK settings afresh at each request and converts their UTF-8 values to framework
// strings; nothing is kept between calls.
String fromUtf8Setting(const std::string& rValue)
{
    return convertTextToUnicode(rValue, VONA_TEXTENCODING_UTF8, VONA_TEXTTOUNICODE_FLAGS);
}

} // namespace

Any SystemDesktopInfo::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XSystemDesktopInfo*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

SystemLookInfo SystemDesktopInfo::getSystemLook()
{
    std::string aTheme = GtkSettings::get("gtk-theme-name");
    // The name reported below is the finder's own, not the raw setting, so it agrees with the
    // theme the finder settled on.
    IconFinder aIcons(
        GtkSettings::get("gtk-icon-theme-name"), IconFinder::standardBaseDirectories());
    SystemLookInfo aLook;
    // Only the theme gets a substitute here: an empty font setting is passed on as an empty
    // string.
    aLook.theme = fromUtf8Setting(aTheme.empty() ? std::string("Adwaita") : aTheme);
    aLook.icontheme = fromUtf8Setting(aIcons.getThemeName());
    aLook.font = fromUtf8Setting(GtkSettings::get("gtk-font-name"));
    return aLook;
}

} // namespace com::kel::vona::hierarchy

// The connector service as the service manager hands it out.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

// Gets the connector and the desktop information by way of the service manager and checks that
// they follow their surroundings. One test passes an environment in, reads it back and then
// switches its language; the other changes the GTK settings file between two calls on the same
// object.
TEST(ConnectorService, CreatedByNameKeepsTheSessionEnvironment)
{
    TempTree aTree;
    Reference<hierarchy::XUnxDesktopConnectorManager> xManager = connectorManager();
    ASSERT_TRUE(xManager.is());
    hierarchy::UnxDesktopEnvironment aEnvironment;
    aEnvironment.display = u":1";
    aEnvironment.user = u"someone";
    aEnvironment.lang = u"de_DE.UTF-8";
    aEnvironment.encoding = VONA_TEXTENCODING_UTF8;
    Reference<hierarchy::XUnxDesktopConnector> xConnector = xManager->getConnector(aEnvironment);
    ASSERT_TRUE(xConnector.is());
    EXPECT_EQ(xConnector->getEnvironment().display, u":1");
    EXPECT_EQ(xConnector->getEnvironment().lang, u"de_DE.UTF-8");

    // A later environment changes the language the titles are read in.
    const std::string aEntry
        = aTree.writeFile("e.desktop", "[Desktop Entry]\nName=Cup\nName[de]=Tasse\n");
    // The entry has no de_DE line, so Name[de] supplies the title; with C the plain Name does.
    EXPECT_EQ(toUtf8(infoFor(xConnector, aEntry).title), "Tasse");
    aEnvironment.lang = u"C";
    xConnector->setEnvironment(aEnvironment);
    EXPECT_EQ(toUtf8(infoFor(xConnector, aEntry).title), "Cup");
}

TEST(ConnectorService, DesktopLookComesFromTheGtkSettings)
{
    TempTree aTree;
    const std::string aData = aTree.path("sys");
    // Set before the information object is requested, so that themes installed on the machine do
    // not count.
    ScopedEnv aDirs("XDG_DATA_DIRS", aData);
    aTree.writeFile("sys/icons/Mine/index.theme", "[Icon Theme]\nName=Mine\nDirectories=\n");
    Reference<hierarchy::XSystemDesktopInfo> xInfo = connectorManager()->getDesktopInfo({});
    ASSERT_TRUE(xInfo.is());
    hierarchy::SystemLookInfo aLook = xInfo->getSystemLook();
    // With no settings file written yet, the theme name is this default while the font stays
    // empty.
    EXPECT_EQ(aLook.theme, u"Adwaita");
    EXPECT_EQ(aLook.icontheme, u""); // no theme installed at all
    EXPECT_EQ(aLook.font, u"");

    aTree.writeFile("home/.config/gtk-3.0/settings.ini",
        "[Settings]\ngtk-theme-name=Dark\ngtk-icon-theme-name=Mine\n"
        "gtk-font-name=Cantarell 11\n");
    // The file was written after xInfo had been obtained, so an answer kept from the first call
    // would fail here.
    aLook = xInfo->getSystemLook();
    EXPECT_EQ(aLook.theme, u"Dark");
    EXPECT_EQ(aLook.icontheme, u"Mine");
    EXPECT_EQ(aLook.font, u"Cantarell 11");
}

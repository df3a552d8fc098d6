// Icon files for MIME types from the icon themes: the user's theme, its parents, then hicolor.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// All three themes share these directories, so lookups differ only by which icon files exist. The
// tests expect 48 for the normal icon and 16 for the small one; 32 is neither, which makes it the
// "other size" a theme may offer.
const char* const THEME_DIRS = "Directories=16x16/mimetypes,32x32/mimetypes,48x48/mimetypes\n"
                               "[16x16/mimetypes]\nSize=16\nType=Fixed\n"
                               "[32x32/mimetypes]\nSize=32\nType=Threshold\n"
                               "[48x48/mimetypes]\nSize=48\nType=Fixed\n";

// An empty rInherits still writes the Inherits= line, with no value, as hicolor has it.
std::string themeIndex(const std::string& rName, const std::string& rInherits)
{
    return "[Icon Theme]\nName=" + rName + "\nInherits=" + rInherits + "\n" + THEME_DIRS;
}

// A system folder with a small MIME database and three themes: Child inherits from Parent,
// which (in a cycle that must not hang the lookup) names Child again; hicolor comes last.
class SyntheticThemes : public ::testing::Test {
protected:
    SyntheticThemes()
        : m_aDataDirs("XDG_DATA_DIRS", m_aTree.path("sys"))
    {
        // No pattern matches *.bin, so d.bin ends up as application/octet-stream.
        m_aTree.writeFile("sys/mime/globs2",
            "50:text/plain:*.txt\n50:image/png:*.png\n"
            "50:application/pdf:*.pdf\n");
        // This maps PDF to an icon name that cannot be derived from its type. image/png has no
        // such line and is still expected to find image-x-generic.
        m_aTree.writeFile("sys/mime/generic-icons", "application/pdf:x-office-document\n");
        m_aTree.writeFile("sys/icons/Child/index.theme", themeIndex("Child", "Parent"));
        m_aTree.writeFile("sys/icons/Parent/index.theme", themeIndex("Parent", "Child"));
        m_aTree.writeFile("sys/icons/hicolor/index.theme", themeIndex("Hicolor", ""));
        // Child holds the exact icon name only at size 32, while Parent holds the generic name at
        // the full 48. The lookup must prefer the nearer theme to the better size.
        icon("sys/icons/Child/32x32/mimetypes/text-plain.png");
        icon("sys/icons/Parent/48x48/mimetypes/text-x-generic.png");
        // Parent has this icon at both 16 and 48, so the choice of size within one theme shows in
        // the result.
        icon("sys/icons/Parent/16x16/mimetypes/x-office-document.png");
        icon("sys/icons/Parent/48x48/mimetypes/x-office-document.png");
        icon("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png");
        // The user's own icons come before the system's of the same theme.
        icon("home/.icons/Parent/16x16/mimetypes/x-office-document.png");
        ::symlink("/nonexistent.png",
            m_aTree.path("sys/icons/Child/48x48/mimetypes/application-x-generic.png").c_str());
        for (const char* pName : { "a.txt", "b.png", "c.pdf", "d.bin" })
            m_aTree.writeFile(std::string("files/") + pName, "x");
    }

    // The tests using this fixture compare paths only, so the contents need not be an image.
    void icon(const std::string& rRelative) { m_aTree.writeFile(rRelative, "not decoded here"); }

    // Call this before iconsOf(), which makes the connector that has to see the setting. A later
    // call overwrites the file, and without a call no theme is configured at all.
    void useTheme(const std::string& rTheme)
    {
        m_aTree.writeFile("home/.config/gtk-3.0/settings.ini",
            "[Settings]\ngtk-icon-theme-name=" + rTheme + "\n");
    }

    // The first of the pair is the normal icon, the second the small one.
    std::pair<std::string, std::string> iconsOf(const std::string& rName)
    {
        hierarchy::DesktopEntry aEntry = infoFor(makeConnector(), m_aTree.path("files/" + rName));
        return { toUtf8(aEntry.iconfile), toUtf8(aEntry.smalliconfile) };
    }

    std::string at(const std::string& rRelative) const { return m_aTree.path(rRelative); }

    // Declared before m_aDataDirs because that member's initializer takes a path from the tree;
    // members are constructed in this order and destroyed in reverse.
    TempTree m_aTree;
    ScopedEnv m_aDataDirs;
};

} // namespace

TEST_F(SyntheticThemes, ThemeThenParentsThenHicolorAtTheClosestSize)
{
    useTheme("Child");
    using Icons = std::pair<std::string, std::string>;
    // The theme's own icon of another size beats a parent's icon of the right size.
    EXPECT_EQ(iconsOf("a.txt"),
        Icons(at("sys/icons/Child/32x32/mimetypes/text-plain.png"),
            at("sys/icons/Child/32x32/mimetypes/text-plain.png")));
    // Neither Child nor Parent has an image icon, so hicolor answers; its single 48 file also
    // serves as the small icon.
    EXPECT_EQ(iconsOf("b.png"),
        Icons(at("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png"),
            at("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png")));
    // Child has nothing for PDF, so Parent answers. For 48 only the system folder has a file; for
    // 16 both folders have one, and the copy below home/.icons wins.
    EXPECT_EQ(iconsOf("c.pdf"),
        Icons(at("sys/icons/Parent/48x48/mimetypes/x-office-document.png"),
            at("home/.icons/Parent/16x16/mimetypes/x-office-document.png")));
    // Nothing for application/octet-stream but a dangling link: no icon.
    EXPECT_EQ(iconsOf("d.bin"), Icons("", ""));
}

TEST_F(SyntheticThemes, UnsetOrMissingThemeFallsBackToHicolor)
{
    const std::string aHicolorImage = at("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png");
    // The empty name must come first: it writes no settings file, and the file written by a later
    // round stays in the tree. "../Child" is a path rather than a theme name and must not lead to
    // Child's icons.
    for (const char* pTheme : { "", "NotInstalled", "../Child" }) {
        if (*pTheme)
            useTheme(pTheme);
        // hicolor has no text icon, so the result is empty even though Child and Parent, which do
        // have one, are on disk.
        EXPECT_EQ(iconsOf("a.txt").first, "") << pTheme;
        EXPECT_EQ(iconsOf("b.png").first, aHicolorImage) << pTheme;
    }
}

TEST(InstalledIcons, CommonTypesHaveIconFilesThatDecode)
{
    if (::access("/usr/share/icons/Adwaita/index.theme", R_OK) != 0)
        GTEST_SKIP() << "the Adwaita icon theme is not installed";
    TempTree aTree;
    aTree.writeFile("f/notes.txt", "x");
    aTree.writeFile("f/photo.png", "x");
    aTree.writeFile("f/paper.pdf", "x");
    aTree.writeFile("f/blob", "x");
    aTree.makeDir("f/folder");
    ::symlink("notes.txt", aTree.path("f/link").c_str());
    auto xConnector = makeConnector();
    for (const char* pName : { "notes.txt", "photo.png", "paper.pdf", "blob", "folder", "link" }) {
        hierarchy::DesktopEntry aEntry = infoFor(xConnector, aTree.path("f/") + pName);
        // Each icon file is paired with the pixel width that its decoded bitmap must have.
        const struct {
            String aFile;
            Int32 nSize;
        } aIcons[] = { { aEntry.iconfile, 48 }, { aEntry.smalliconfile, 16 } };
        for (const auto& rIcon : aIcons) {
            const std::string aPath = toUtf8(rIcon.aFile);
            // This has to stop the test, because front() on an empty string is undefined.
            ASSERT_FALSE(aPath.empty()) << pName;
            EXPECT_EQ(aPath.front(), '/');
            EXPECT_EQ(::access(aPath.c_str(), R_OK), 0) << aPath;
            Reference<awt::XBitmap> xBitmap = xConnector->getBitmap(rIcon.aFile);
            ASSERT_TRUE(xBitmap.is()) << aPath;
            EXPECT_EQ(xBitmap->getSize().Width, rIcon.nSize) << aPath;
        }
    }
}

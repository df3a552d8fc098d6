// Icon files for MIME types from the icon themes: the user's theme, its parents, then hicolor.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Runs icon lookups through a connector against small trees on disk and compares the returned file
// paths with the expected ones. Two fixtures lay out a MIME database and icon themes in a
// temporary tree and point XDG_DATA_DIRS at it; the second adds a binary theme cache that
// iconCache builds byte by byte. A test sets the theme or writes the cache first and asks
// afterwards, and the fixtures' helpers make a new connector for each question, so that it meets
// the current state. The last test uses the installed icons instead and also loads them as
// bitmaps.
const char* const THEME_DIRS = "Directories=16x16/mimetypes,32x32/mimetypes,48x48/mimetypes\n"
                               "[16x16/mimetypes]\nSize=16\nType=Fixed\n"
                               "[32x32/mimetypes]\nSize=32\nType=Threshold\n"
                               "[48x48/mimetypes]\nSize=48\nType=Fixed\n";

// An empty rInherits still writes the key, as "Inherits=" with no value. Since the folders are the
// same for all themes, a test icon must lie in one of these three to be found through the index.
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
        // No pattern matches *.bin, which leaves d.bin with the fallback type
        // application/octet-stream.
        m_aTree.writeFile("sys/mime/globs2",
            "50:text/plain:*.txt\n50:image/png:*.png\n"
            "50:application/pdf:*.pdf\n");
        // Only PDF has its generic icon named here. For image/png the tests expect the name formed
        // from the media type, image-x-generic.
        m_aTree.writeFile("sys/mime/generic-icons", "application/pdf:x-office-document\n");
        m_aTree.writeFile("sys/icons/Child/index.theme", themeIndex("Child", "Parent"));
        m_aTree.writeFile("sys/icons/Parent/index.theme", themeIndex("Parent", "Child"));
        m_aTree.writeFile("sys/icons/hicolor/index.theme", themeIndex("Hicolor", ""));
        icon("sys/icons/Child/32x32/mimetypes/text-plain.png");
        // A decoy for a.txt: it has the right large size, but Child's text-plain.png must win
        // although it is 32 pixels.
        icon("sys/icons/Parent/48x48/mimetypes/text-x-generic.png");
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

    void icon(const std::string& rRelative) { m_aTree.writeFile(rRelative, "not decoded here"); }

    void useTheme(const std::string& rTheme)
    {
        m_aTree.writeFile("home/.config/gtk-3.0/settings.ini",
            "[Settings]\ngtk-icon-theme-name=" + rTheme + "\n");
    }

    // Gives the large icon's path, then the small one's; an empty string means that no icon was
    // found.
    std::pair<std::string, std::string> iconsOf(const std::string& rName)
    {
        hierarchy::DesktopEntry aEntry = infoFor(makeConnector(), m_aTree.path("files/" + rName));
        return { toUtf8(aEntry.iconfile), toUtf8(aEntry.smalliconfile) };
    }

    std::string at(const std::string& rRelative) const { return m_aTree.path(rRelative); }

    // Must stay declared before m_aDataDirs, whose initialiser takes a path from it. Destruction
    // runs the other way, so the variable is restored while the tree object still exists.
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
    EXPECT_EQ(iconsOf("b.png"),
        Icons(at("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png"),
            at("sys/icons/hicolor/48x48/mimetypes/image-x-generic.png")));
    // Child has nothing for PDF, so both sizes come from Parent: 48 from the system folder, 16
    // from the user's folder although the system has that size too.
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
    // round would stay in place.
    for (const char* pTheme : { "", "NotInstalled", "../Child" }) {
        if (*pTheme)
            useTheme(pTheme);
        // hicolor has no text icon, so a path here would show that Child or Parent had been
        // searched.
        EXPECT_EQ(iconsOf("a.txt").first, "") << pTheme;
        EXPECT_EQ(iconsOf("b.png").first, aHicolorImage) << pTheme;
    }
}

namespace {

struct CachedIcon {
    std::string aName;
    // The folder number is an index into the directory list given to iconCache, counted from 0.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> aImages; // folder number, flags
};

constexpr std::uint16_t PNG = 4;
constexpr std::uint16_t SVG = 2;

// An icon-theme.cache as gtk-update-icon-cache lays it out, all icons in one hash bucket so that
// lookups walk a chain.
std::string iconCache(
    const std::vector<std::string>& rDirectories, const std::vector<CachedIcon>& rIcons)
{
    std::string aFile;
    // Numbers are stored with the high byte first: put16(12) appends the bytes 0 and 12.
    auto put16 = [&](std::uint32_t n) { aFile += char(n >> 8), aFile += char(n); };
    auto put32 = [&](std::uint32_t n) { put16(n >> 16), put16(n & 0xffff); };
    // Overwrites a zero placeholder once the offset it stands for is known; the file does not
    // grow.
    auto patch32 = [&](std::size_t nAt, std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            aFile[nAt + i] = char(n >> (24 - 8 * i));
    };
    // The header takes 12 bytes: version 1.0, the hash at offset 12, and at offset 8 a placeholder
    // for the directory list.
    put16(1), put16(0), put32(12), put32(0);
    put32(1), put32(20); // one bucket, its chain starting right after
    std::vector<std::size_t> aIconAt;
    for (std::size_t i = 0; i < rIcons.size(); ++i) {
        aIconAt.push_back(aFile.size());
        // A 12-byte record: next record, name offset, image list offset. The size is read before
        // anything is appended, so the record at 20 points to 32; the last one ends the chain with
        // 0.
        put32(i + 1 < rIcons.size() ? std::uint32_t(aFile.size() + 12) : 0), put32(0), put32(0);
    }
    for (std::size_t i = 0; i < rIcons.size(); ++i) {
        patch32(aIconAt[i] + 8, aFile.size());
        put32(rIcons[i].aImages.size());
        for (auto [nFolder, nFlags] : rIcons[i].aImages)
            put16(nFolder), put16(nFlags), put32(0);
    }
    patch32(8, aFile.size());
    const std::size_t nList = aFile.size();
    put32(rDirectories.size());
    for (std::size_t i = 0; i < rDirectories.size(); ++i)
        put32(0);
    for (std::size_t i = 0; i < rDirectories.size(); ++i) {
        // The 4 skips the count in front of the offsets.
        patch32(nList + 4 + 4 * i, aFile.size());
        aFile += rDirectories[i] + '\0';
    }
    for (std::size_t i = 0; i < rIcons.size(); ++i) {
        patch32(aIconAt[i] + 4, aFile.size());
        aFile += rIcons[i].aName + '\0';
    }
    return aFile;
}

// One theme, Cached, whose folders and cache disagree, so that each answer shows which was read:
// text-x-generic is only on disk, image-x-generic only in the cache, x-office-document in the
// cache as SVG alone.
class CachedTheme : public ::testing::Test {
protected:
    CachedTheme()
        : m_aDataDirs("XDG_DATA_DIRS", m_aTree.path("sys"))
    {
        m_aTree.writeFile("sys/mime/globs2",
            "50:text/plain:*.txt\n50:image/png:*.png\n"
            "50:application/pdf:*.pdf\n");
        m_aTree.writeFile("sys/mime/generic-icons", "application/pdf:x-office-document\n");
        m_aTree.writeFile("sys/icons/Cached/index.theme", themeIndex("Cached", ""));
        m_aTree.writeFile("sys/icons/Cached/16x16/mimetypes/text-x-generic.png", "x");
        m_aTree.writeFile(
            "home/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Cached\n");
        for (const char* pName : { "a.txt", "b.png", "c.pdf" })
            m_aTree.writeFile(std::string("files/") + pName, "x");
    }

    std::string themeFolder() const { return m_aTree.path("sys/icons/Cached"); }

    // Writes the cache, dated a minute after the theme's folder or, when stale, a minute before.
    void writeCache(const std::string& rContents, bool bStale = false)
    {
        const std::string aCache
            = m_aTree.writeFile("sys/icons/Cached/icon-theme.cache", rContents);
        struct stat aFolder { };
        // The folder is examined after the write because creating the cache in it changes its
        // modification time. Setting the times of the cache file afterwards leaves the folder's
        // time alone.
        ASSERT_EQ(::stat(themeFolder().c_str(), &aFolder), 0);
        struct timespec aTimes[2] = { aFolder.st_mtim, aFolder.st_mtim };
        aTimes[0].tv_sec = aTimes[1].tv_sec = aFolder.st_mtim.tv_sec + (bStale ? -60 : 60);
        ASSERT_EQ(::utimensat(AT_FDCWD, aCache.c_str(), aTimes, 0), 0);
    }

    static std::string wellFormed()
    {
        // Folder 1 is 48x48/mimetypes and folder 2 is 32x32/apps. The first icon names folder 2
        // before folder 1, so the lookup has to pass over an unusable image to reach the good one.
        return iconCache({ "16x16/mimetypes", "48x48/mimetypes", "32x32/apps" },
            { { "image-x-generic", { { 2, PNG }, { 1, PNG } } },
                { "x-office-document", { { 1, SVG } } }, { "text-plain", { { 2, PNG } } } });
    }

    std::string largeIcon(const std::string& rName)
    {
        return toUtf8(infoFor(makeConnector(), m_aTree.path("files/" + rName)).iconfile);
    }

    TempTree m_aTree;
    ScopedEnv m_aDataDirs;
};

} // namespace

TEST_F(CachedTheme, CurrentCacheIsAnsweredWithoutReadingTheFolders)
{
    writeCache(wellFormed());
    // 32x32/apps is not a folder of the index: its text-plain does not count.
    EXPECT_EQ(largeIcon("a.txt"), "");
    // No such file is on disk, so the path can only come from the cache.
    EXPECT_EQ(largeIcon("b.png"), themeFolder() + "/48x48/mimetypes/image-x-generic.png");
    EXPECT_EQ(largeIcon("c.pdf"), "");
}

TEST_F(CachedTheme, CacheOlderThanTheThemeIsNotUsed)
{
    writeCache(wellFormed(), true);
    EXPECT_EQ(largeIcon("a.txt"), themeFolder() + "/16x16/mimetypes/text-x-generic.png");
    EXPECT_EQ(largeIcon("b.png"), "");
}

TEST_F(CachedTheme, DamagedCachesGiveNoWrongAnswer)
{
    const std::string aGood = wellFormed();
    const std::string aOnDisk = themeFolder() + "/16x16/mimetypes/text-x-generic.png";
    // Replaces bytes in place and keeps the length, so that all other offsets still hold.
    // Replacements containing a zero byte need an explicit length, or the string would end there.
    auto changed = [&](std::size_t nAt, const std::string& rBytes) {
        return aGood.substr(0, nAt) + rBytes + aGood.substr(nAt + rBytes.size());
    };
    // A bad header sends the lookup to the folders. With a readable header the cache still counts
    // as the answer, so damage further in gives a.txt no icon. The circle makes the record at 20
    // its own successor, and the last cut leaves "text-" without its closing zero.
    const struct {
        const char* pWhat;
        std::string aCache;
        std::string aTextIcon; // what a.txt gets: the folders are read when the cache is refused
    } aCases[] = {
        { "empty", "", aOnDisk },
        { "header cut short", aGood.substr(0, 10), aOnDisk },
        { "another major version", changed(0, std::string("\0\2", 2)), aOnDisk },
        { "hash past the end", changed(4, "\x7f\xff\xff\xf0"), "" },
        { "directory list past the end", changed(8, "\xff\xff\xff\xf0"), "" },
        { "chain into a circle", changed(20, std::string("\0\0\0\x14", 4)), "" },
        { "cut in the middle of the names", aGood.substr(0, aGood.size() - 6), "" },
    };
    for (const auto& rCase : aCases) {
        writeCache(rCase.aCache);
        EXPECT_EQ(largeIcon("a.txt"), rCase.aTextIcon) << rCase.pWhat;
        // Both outcomes are allowed, as some damage leaves this icon's record readable; only a
        // different path is an error.
        const std::string aImage = largeIcon("b.png");
        EXPECT_TRUE(
            aImage.empty() || aImage == themeFolder() + "/48x48/mimetypes/image-x-generic.png")
            << rCase.pWhat;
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
    // Besides plain files this covers a file without an extension, a folder and a symbolic link.
    for (const char* pName : { "notes.txt", "photo.png", "paper.pdf", "blob", "folder", "link" }) {
        hierarchy::DesktopEntry aEntry = infoFor(xConnector, aTree.path("f/") + pName);
        const struct {
            String aFile;
            Int32 nSize;
        } aIcons[] = { { aEntry.iconfile, 48 }, { aEntry.smalliconfile, 16 } };
        for (const auto& rIcon : aIcons) {
            const std::string aPath = toUtf8(rIcon.aFile);
            // Has to stop the test, since front() on an empty string is undefined.
            ASSERT_FALSE(aPath.empty()) << pName;
            EXPECT_EQ(aPath.front(), '/');
            EXPECT_EQ(::access(aPath.c_str(), R_OK), 0) << aPath;
            Reference<awt::XBitmap> xBitmap = xConnector->getBitmap(rIcon.aFile);
            ASSERT_TRUE(xBitmap.is()) << aPath;
            // The width is that of the decoded bitmap, so a file of another size must have been
            // scaled or not chosen at all.
            EXPECT_EQ(xBitmap->getSize().Width, rIcon.nSize) << aPath;
        }
    }
}

// The items of the user's desktop folder, as the XDG user directories name it.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Sorting takes the order of the scan out of the comparison, so callers can match the result
// against a literal list. An empty rDir asks the connector for the desktop folder itself; any
// other text names the folder to list. makeConnector() is called on each use, after the test has
// written its settings into the tree.
std::vector<std::string> scannedFiles(const String& rDir = String())
{
    std::vector<std::string> aFiles;
    for (const hierarchy::DesktopEntry& rEntry : makeConnector()->scanDesktopDirectory(rDir))
        aFiles.push_back(toUtf8(rEntry.filename));
    std::sort(aFiles.begin(), aFiles.end());
    return aFiles;
}

} // namespace

TEST(DesktopScan, DesktopFolderFromUserDirs)
{
    // A value counts only when it is absolute or starts with $HOME as a whole path component, so
    // "relative/path" and "$HOMEWORK/x" both fall back to home/Desktop. Of two lines with the same
    // key the later one wins: first, then second, gives home/second.
    const struct {
        const char* pUserDirs; // null: no user-dirs.dirs at all
        const char* pFolder; // below the tree; "home/..." is below $HOME
    } aCases[] = {
        { nullptr, "home/Desktop" },
        { "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "home/Schreibtisch" },
        { "XDG_DESKTOP_DIR=$HOME/Plain\n", "home/Plain" },
        { "  XDG_DESKTOP_DIR = \"$HOME/Spaced/\"  # trailing comment\n", "home/Spaced" },
        { "XDG_DESKTOP_DIR=\"$HOME/Say \\\"hi\\\"\"\n", "home/Say \"hi\"" },
        { "XDG_DESKTOP_DIR=\"@ROOT@/elsewhere\"\n", "elsewhere" },
        { "XDG_DESKTOP_DIR=\"relative/path\"\n", "home/Desktop" },
        { "XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", "home/Desktop" },
        { "# XDG_DESKTOP_DIR=\"$HOME/commented\"\nXDG_DESKTOP_DIRS=\"$HOME/other-key\"\n"
          "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
            "home/Desktop" },
        { "XDG_DESKTOP_DIR=\"$HOME/first\"\nXDG_DESKTOP_DIR=\"$HOME/second\"\n", "home/second" },
    };
    for (const auto& rCase : aCases) {
        TempTree aTree;
        // The marker is the one item placed in the expected folder, so a scan of some other folder
        // cannot return this path.
        const std::string aMarker = aTree.writeFile(std::string(rCase.pFolder) + "/marker", "");
        if (rCase.pUserDirs) {
            std::string aText = rCase.pUserDirs;
            // The root of the tree is known only at run time, so the absolute-path row carries a
            // placeholder; 6 is the length of "@ROOT@".
            if (std::size_t nAt = aText.find("@ROOT@"); nAt != std::string::npos)
                aText.replace(nAt, 6, aTree.root());
            aTree.writeFile("home/.config/user-dirs.dirs", aText);
        }
        EXPECT_EQ(scannedFiles(), std::vector<std::string> { aMarker })
            << (rCase.pUserDirs ? rCase.pUserDirs : "(no user-dirs.dirs)");
    }
}

TEST(DesktopScan, OneEntryPerVisibleItem)
{
    TempTree aTree;
    const std::string aText = aTree.writeFile("home/Desktop/notes.txt", "x");
    const std::string aFolder = aTree.makeDir("home/Desktop/Projects");
    const std::string aLink = aTree.path("home/Desktop/link");
    // The target does not exist, so the entry and its type must come from the link itself and not
    // from what it points to.
    ASSERT_EQ(::symlink("/nonexistent", aLink.c_str()), 0);
    const std::string aLauncher
        = aTree.writeFile("home/Desktop/app.desktop", "[Desktop Entry]\nName=Application\n");
    aTree.writeFile("home/Desktop/.hidden", "x");
    aTree.writeFile("home/Desktop/Projects/inside.txt", "x"); // not a desktop item itself

    // Keyed by file name, so each item can be checked whatever order the scan returned.
    std::map<std::string, hierarchy::DesktopEntry> aEntries;
    for (const hierarchy::DesktopEntry& rEntry : makeConnector()->scanDesktopDirectory(u""))
        aEntries[toUtf8(rEntry.filename)] = rEntry;
    // The four are the text file, the folder, the link and the launcher; .hidden and
    // Projects/inside.txt must not appear.
    ASSERT_EQ(aEntries.size(), 4u);
    EXPECT_EQ(toUtf8(aEntries.at(aText).mimetype), "text/plain");
    EXPECT_EQ(toUtf8(aEntries.at(aFolder).mimetype), "inode/directory");
    EXPECT_EQ(toUtf8(aEntries.at(aLink).mimetype), "inode/symlink");
    // A launcher is titled by its Name= line, not by its file name app.desktop.
    EXPECT_EQ(toUtf8(aEntries.at(aLauncher).title), "Application");

    // Another folder by name; one that does not exist has no items.
    EXPECT_EQ(scannedFiles(text(aFolder)),
        std::vector<std::string> { aTree.path("home/Desktop/Projects/inside.txt") });
    EXPECT_TRUE(scannedFiles(text(aTree.path("nowhere"))).empty());
    // A path that is not absolute yields no items.
    EXPECT_TRUE(scannedFiles(u"relative").empty());
}

TEST(DesktopScan, DesktopFolderMustBeAFolderOrLinkToOne)
{
    TempTree aTree;
    // Nothing has been created at home/Desktop yet: a missing folder gives an empty list, as a
    // plain file in its place does below.
    EXPECT_TRUE(scannedFiles().empty());
    aTree.writeFile("home/Desktop", "a file where the folder should be");
    EXPECT_TRUE(scannedFiles().empty());

    // A desktop that links to a folder elsewhere lists that folder's items under its own path.
    ASSERT_EQ(::unlink(aTree.path("home/Desktop").c_str()), 0);
    aTree.writeFile("elsewhere/item", "x");
    ASSERT_EQ(::symlink(aTree.path("elsewhere").c_str(), aTree.path("home/Desktop").c_str()), 0);
    EXPECT_EQ(scannedFiles(), std::vector<std::string> { aTree.path("home/Desktop/item") });
}

TEST(DesktopScan, HomeDirectoryIsTheSessionHome)
{
    TempTree aTree;
    EXPECT_EQ(toUtf8(makeConnector()->getHomeDirectory()), aTree.home());
}

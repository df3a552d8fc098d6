// Titles of desktop entry files in the session's language, and renaming them by their Name.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Checks how a connector reads the title of a desktop entry file and how it writes a new one. This
// sample serves the lookup test and the renaming test: it has a plain Name, several localized ones
// and a second group with its own Name, which must neither be shown nor changed. Titles are read
// through infoFor and set through setFileInfo, and the files are then compared byte for byte.
const char* const ENTRY = "# a launcher\n"
                          "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Editor\n"
                          "Name[de]=Bearbeiter\n"
                          "Name[de_AT]=Editiergerät\n"
                          "Name[de@formal]=Der Bearbeiter\n"
                          "Name[sr_RS@latin]=Uređivač\n"
                          "Exec=editor %F\n"
                          "\n"
                          "[Desktop Action New]\n"
                          "Name=Neues Fenster\n";

// Requests a connector for the given language on each call, so a test can check a title apart from
// the connector it holds itself.
std::string titleOf(const std::string& rLang, const std::string& rPath)
{
    return toUtf8(infoFor(makeConnector(rLang), rPath).title);
}

} // namespace

TEST(DesktopEntry, TitleFollowsTheLanguageLookupOrder)
{
    TempTree aTree;
    const std::string aPath = aTree.writeFile("Desktop/editor.desktop", ENTRY);
    // Each row is a session language and the line it should select. For sr_RS the sample only has
    // a line with the latin modifier, which does not match without it, so the plain Name is used.
    const struct {
        const char* pLang;
        const char* pTitle;
    } aCases[] = {
        { "C", "Editor" },
        { "", "Editor" },
        { "en_US.UTF-8", "Editor" },
        { "de", "Bearbeiter" },
        { "de_DE.UTF-8", "Bearbeiter" }, // no de_DE: the language alone
        { "de_AT.UTF-8", "Editiergerät" }, // language and country
        { "de_AT@formal", "Editiergerät" }, // country before modifier
        { "de_CH@formal", "Der Bearbeiter" },
        { "sr_RS.UTF-8@latin", "Uređivač" }, // all three, encoding left out
        { "sr_RS", "Editor" },
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(titleOf(rCase.pLang, aPath), rCase.pTitle) << "LANG=" << rCase.pLang;
    EXPECT_EQ(toUtf8(infoFor(makeConnector(), aPath).mimetype), "application/x-desktop");
}

TEST(DesktopEntry, OnlyRealEntriesGiveTheirName)
{
    TempTree aTree;
    const std::string aReal = aTree.writeFile("d/real.desktop", "[Desktop Entry]\nName=Real\n");
    // The link points to a valid entry, yet its title stays its own file name: the target's Name
    // is not used.
    ASSERT_EQ(::symlink(aReal.c_str(), aTree.path("d/link.desktop").c_str()), 0);
    // A pipe must not block the reader; an entry far past the reading bound keeps the file name
    // when its Name lies beyond the bound.
    ASSERT_EQ(::mkfifo(aTree.path("d/pipe.desktop").c_str(), 0600), 0);
    // The comment line of 200 KiB pushes Name past the bound.
    aTree.writeFile(
        "d/huge.desktop", "[Desktop Entry]\n#" + std::string(200 * 1024, 'x') + "\nName=Far\n");
    aTree.writeFile("d/nogroup.desktop", "Name=Loose\n");
    // A Name in another group does not count, even though a Desktop Entry group follows.
    aTree.writeFile("d/other.desktop", "[Other]\nName=Elsewhere\n[Desktop Entry]\nType=Link\n");
    // After C++ unescaping the file holds \sTwo\tparts\\, which reads as a space, "Two", a tab,
    // "parts" and one backslash.
    aTree.writeFile("d/escaped.desktop", "[Desktop Entry]\nName=\\sTwo\\tparts\\\\\n");
    // An empty Name is treated like a missing one.
    aTree.writeFile("d/empty-name.desktop", "[Desktop Entry]\nName=\n");

    const struct {
        const char* pName;
        const char* pTitle;
    } aCases[] = {
        { "real.desktop", "Real" },
        { "link.desktop", "link.desktop" },
        { "pipe.desktop", "pipe.desktop" },
        { "huge.desktop", "huge.desktop" },
        { "nogroup.desktop", "nogroup.desktop" },
        { "other.desktop", "other.desktop" },
        { "escaped.desktop", " Two\tparts\\" },
        { "empty-name.desktop", "empty-name.desktop" },
    };
    auto xConnector = makeConnector();
    for (const auto& rCase : aCases)
        EXPECT_EQ(toUtf8(infoFor(xConnector, aTree.path("d/") + rCase.pName).title), rCase.pTitle)
            << rCase.pName;
}

TEST(DesktopEntry, SettingTheTitleRewritesTheShownNameOnly)
{
    TempTree aTree;
    const std::string aPath = aTree.writeFile("Desktop/editor.desktop", ENTRY);
    // An unusual mode, so that a rewrite which loses the permissions is noticed at the end.
    ASSERT_EQ(::chmod(aPath.c_str(), 0750), 0);
    auto xConnector = makeConnector("de_AT.UTF-8");

    hierarchy::DesktopEntry aEntry;
    aEntry.filename = text(aPath);
    // The outer spaces and the tab need escapes in the file, and must come back unchanged when the
    // title is read.
    aEntry.title = text(" Mein\tEditor ");
    EXPECT_EQ(xConnector->setFileInfo(aEntry, 1), hierarchy::FileInfoResult::APPLIED);
    EXPECT_EQ(toUtf8(aEntry.title), " Mein\tEditor ");
    EXPECT_EQ(toUtf8(aEntry.filename), aPath); // not renamed

    std::string aExpected = ENTRY;
    // Only this line may differ. The spaces at both ends become \s and the tab becomes \t, while
    // the space-free middle stays as it is.
    aExpected.replace(aExpected.find("Name[de_AT]=Editiergerät"),
        std::string("Name[de_AT]=Editiergerät").size(), "Name[de_AT]=\\sMein\\tEditor\\s");
    EXPECT_EQ(aTree.readFile("Desktop/editor.desktop"), aExpected);
    EXPECT_EQ(titleOf("de_AT.UTF-8", aPath), " Mein\tEditor ");
    // Other languages still see their old title.
    EXPECT_EQ(titleOf("C", aPath), "Editor");
    struct stat aStat { };
    ASSERT_EQ(::stat(aPath.c_str(), &aStat), 0);
    EXPECT_EQ(aStat.st_mode & 07777, 0750u);

    aEntry.title.clear();
    // An empty title is not applied: the result is 0 and the name set before remains.
    EXPECT_EQ(xConnector->setFileInfo(aEntry, 1), 0);
    EXPECT_EQ(titleOf("de_AT.UTF-8", aPath), " Mein\tEditor ");
}

// The help, the man page and the shell completions name the same commands,
// read from the client's own command table (its --help).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

// A file that cannot be opened gives an empty string; the checks below then fail because nothing
// is found in it.
std::string sourceFile(const std::string& rRelative)
{
    std::ifstream aIn(VONA_TEST_SOURCEDIR "/" + rRelative);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

std::set<std::string> wordsOf(const std::string& rList)
{
    std::istringstream aStream(rList);
    std::set<std::string> aWords;
    for (std::string aWord; aStream >> aWord;)
        aWords.insert(aWord);
    return aWords;
}

// The first word of each indented line under "commands:" in --help.
std::set<std::string> helpCommands()
{
    VdeskResult aHelp = runVdesk({ "--help" });
    EXPECT_EQ(aHelp.nExit, 0);
    std::set<std::string> aNames;
    // Indented lines before the heading are passed over, and the first line after it that is not
    // indented ends the list. For "  tree  text" the space is found at 6, so the name is the 4
    // characters from 2.
    bool bInList = false;
    for (const auto& rLine : linesOf(aHelp.aOut)) {
        if (rLine == "commands:")
            bInList = true;
        else if (bInList && rLine.rfind("  ", 0) == 0)
            aNames.insert(rLine.substr(2, rLine.find(' ', 2) - 2));
        else if (bInList)
            break;
    }
    return aNames;
}

// The ".B name" entries of the man page's COMMANDS section.
std::set<std::string> manCommands()
{
    std::string aPage = sourceFile("docs/vdesk.1");
    std::size_t nStart = aPage.find(".SH COMMANDS");
    // Searched from one past the heading, which would otherwise find itself. If no section
    // follows, the length reaches past the end and substr stops there.
    std::size_t nEnd = aPage.find(".SH", nStart + 1);
    std::string aSection = aPage.substr(nStart, nEnd - nStart);
    std::set<std::string> aNames;
    static const std::regex aEntry("\\.TP\n\\.B ([a-z]+)\n");
    // The iterator points into aSection, which therefore has to be a named string that outlives
    // the loop.
    for (std::sregex_iterator it(aSection.begin(), aSection.end(), aEntry), end; it != end; ++it)
        aNames.insert((*it)[1]);
    return aNames;
}

std::set<std::string> listIn(const std::string& rFile, const std::regex& rList)
{
    std::string aText = sourceFile(rFile);
    std::smatch aMatch;
    // A failed match is recorded here without stopping; the empty set returned then fails the
    // caller's comparison too.
    EXPECT_TRUE(std::regex_search(aText, aMatch, rList)) << rFile;
    return aMatch.empty() ? std::set<std::string>() : wordsOf(aMatch[1]);
}

} // namespace

TEST(VdeskDocumentationTest, HelpManPageAndCompletionsListTheSameCommands)
{
    TempTree aTree;
    std::set<std::string> aCommands = helpCommands();
    // Guards the comparisons below: if the help could not be read, empty sets would agree with
    // each other.
    EXPECT_GE(aCommands.count("tree"), 1u);
    EXPECT_EQ(manCommands(), aCommands);
    EXPECT_EQ(listIn("tools/vdesk/completion/vdesk.bash", std::regex("commands=\"([^\"]*)\"")),
        aCommands);
    EXPECT_EQ(listIn("tools/vdesk/completion/_vdesk", std::regex("vdesk_commands=\\(([^)]*)\\)")),
        aCommands);
    for (const std::string& rCommand : aCommands) {
        VdeskResult aHelp = runVdesk({ rCommand, "--help" });
        EXPECT_EQ(aHelp.nExit, 0) << rCommand;
        EXPECT_EQ(aHelp.aOut.rfind("usage: vdesk " + rCommand, 0), 0u) << aHelp.aOut;
    }
}

// Every option of a command's usage line is in its man page entry; the completions offer those
// of the commands they complete options for.
TEST(VdeskDocumentationTest, TheManPageAndTheCompletionsKnowEveryOptionOfACommand)
{
    TempTree aTree;
    std::string aPage = sourceFile("docs/vdesk.1");
    std::vector<std::string> aCompleted;
    static const std::regex aOption("(--?[a-zA-Z][-a-z]*)");
    for (const std::string& rCommand : helpCommands()) {
        std::string aUsage = linesOf(runVdesk({ rCommand, "--help" }).aOut).at(0);
        // The line end after the name keeps a command from finding the entry of a longer one that
        // begins alike.
        std::size_t nEntry = aPage.find(".TP\n.B " + rCommand + "\n");
        ASSERT_NE(nEntry, std::string::npos) << rCommand;
        std::string aEntry = aPage.substr(nEntry, aPage.find(".TP", nEntry + 1) - nEntry);
        for (std::sregex_iterator it(aUsage.begin(), aUsage.end(), aOption), end; it != end; ++it) {
            std::string aName = (*it)[1];
            // The man page writes a hyphen as \-, so --trash is looked for as \fB\-\-trash\fR; the
            // closing \fR keeps a longer option from counting.
            std::string aEscaped = std::regex_replace(aName, std::regex("-"), "\\-");
            EXPECT_NE(aEntry.find("\\fB" + aEscaped + "\\fR"), std::string::npos)
                << rCommand << " " << aName << " in the man page";
            if (rCommand == "trash")
                aCompleted.push_back(aName);
        }
    }
    // With no options collected, from a missing trash command or a usage line without options, the
    // loop below would check nothing and pass.
    ASSERT_FALSE(aCompleted.empty());
    for (const char* pFile :
        { "tools/vdesk/completion/vdesk.bash", "tools/vdesk/completion/_vdesk" })
        for (const std::string& rName : aCompleted)
            EXPECT_NE(sourceFile(pFile).find(rName), std::string::npos) << rName << " in " << pFile;
}

// The help, the man page and the shell completions name the same commands,
// read from the client's own command table (its --help).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

// Runs the client for its help text, reads the repository's documents as plain text, and reports
// each name that one of them lacks. The first helpers cut a set of command names out of each
// source, and set equality then ignores order and repeats. The later ones pull options with their
// values, or whole sections, which the tests search for in the man page, the README and both
// completion scripts. The last test runs the bash completion itself. A file that can't be opened
// reads as empty text, so it shows up as missing names.
std::string sourceFile(const std::string& rRelative)
{
    std::ifstream aIn(VONA_TEST_SOURCEDIR "/" + rRelative);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

std::set<std::string> wordsOf(const std::string& rList)
{
    // Splits at any run of whitespace, newlines included, so a list in a script may span several
    // lines.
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
    bool bInList = false;
    for (const auto& rLine : linesOf(aHelp.aOut)) {
        // Only lines after the heading count, and the first one without two leading spaces ends
        // the list. For "  tree  text" the next space is at 6, so 6 - 2 = 4 characters from
        // position 2 give "tree". A line indented deeper would add an empty name and break the
        // comparisons.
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
    // When COMMANDS is the last section this is npos, and the huge length below is clamped to the
    // end of the page.
    std::size_t nEnd = aPage.find(".SH", nStart + 1);
    std::string aSection = aPage.substr(nStart, nEnd - nStart);
    std::set<std::string> aNames;
    // A name counts only when it stands alone on its .B line right after .TP, in lowercase
    // letters.
    static const std::regex aEntry("\\.TP\n\\.B ([a-z]+)\n");
    for (std::sregex_iterator it(aSection.begin(), aSection.end(), aEntry), end; it != end; ++it)
        aNames.insert((*it)[1]);
    return aNames;
}

std::set<std::string> listIn(const std::string& rFile, const std::regex& rList)
{
    std::string aText = sourceFile(rFile);
    std::smatch aMatch;
    // The match holds iterators into aText, so the text must stay alive until the group is copied
    // out. The pattern needs one capture group around the list; without a match the test fails
    // here and an empty set is returned.
    EXPECT_TRUE(std::regex_search(aText, aMatch, rList)) << rFile;
    return aMatch.empty() ? std::set<std::string>() : wordsOf(aMatch[1]);
}

} // namespace

TEST(VdeskDocumentationTest, HelpManPageAndCompletionsListTheSameCommands)
{
    TempTree aTree;
    std::set<std::string> aCommands = helpCommands();
    // Guards against a help text that no longer parses: an empty set would equal other empty sets
    // and the loop below would check nothing.
    EXPECT_GE(aCommands.count("tree"), 1u);
    EXPECT_EQ(manCommands(), aCommands);
    EXPECT_EQ(listIn("tools/vdesk/completion/vdesk.bash", std::regex("commands=\"([^\"]*)\"")),
        aCommands);
    EXPECT_EQ(listIn("tools/vdesk/completion/_vdesk", std::regex("vdesk_commands=\\(([^)]*)\\)")),
        aCommands);
    for (const std::string& rCommand : aCommands) {
        VdeskResult aHelp = runVdesk({ rCommand, "--help" });
        EXPECT_EQ(aHelp.nExit, 0) << rCommand;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(aHelp.aOut.rfind("usage: vdesk " + rCommand, 0), 0u) << aHelp.aOut;
    }
}

namespace {

// The lines of --help under a heading ("commands:", "environment:"), without their indent.
std::vector<std::string> helpSection(const std::string& rHeading)
{
    std::vector<std::string> aLines;
    bool bIn = false;
    // An unknown heading gives an empty result and no failure here, so the caller has to check the
    // size.
    for (const auto& rLine : linesOf(runVdesk({ "--help" }).aOut)) {
        if (rLine == rHeading)
            bIn = true;
        else if (bIn && rLine.rfind("  ", 0) == 0)
            aLines.push_back(rLine.substr(2));
        else if (bIn)
            break;
    }
    return aLines;
}

// A section of the man page, from its .SH to the next.
std::string manSection(const std::string& rName)
{
    const std::string aPage = sourceFile("docs/vdesk.1");
    const std::size_t nStart = aPage.find(".SH " + rName);
    // The failure doesn't stop the test, hence the second check: substr from npos would throw.
    EXPECT_NE(nStart, std::string::npos) << rName;
    return nStart == std::string::npos
        ? std::string()
        : aPage.substr(nStart, aPage.find(".SH", nStart + 1) - nStart);
}

std::string manEscaped(const std::string& rText)
{
    // Roff writes a literal minus as a backslash and a hyphen, so "--json" has to be searched for
    // as "\-\-json".
    return std::regex_replace(rText, std::regex("-"), "\\-");
}

const char* const COMPLETIONS[]
    = { "tools/vdesk/completion/vdesk.bash", "tools/vdesk/completion/_vdesk" };

// An option and the values it takes, as a usage line writes them ("--sort name|time|size").
struct UsageOption {
    std::string aName;
    std::vector<std::string> aValues;
};

std::vector<UsageOption> optionsOf(const std::string& rUsage)
{
    std::vector<UsageOption> aOptions;
    // Values are taken only when at least two lowercase words are joined by "|"; a single
    // placeholder after an option leaves the list empty. The pattern isn't anchored, so a hyphen
    // inside another word of the usage line would also start an option.
    static const std::regex aOption("(--?[a-zA-Z0-9][-a-z]*)( ([a-z]+(\\|[a-z]+)+))?");
    for (std::sregex_iterator it(rUsage.begin(), rUsage.end(), aOption), end; it != end; ++it) {
        UsageOption aFound { (*it)[1], {} };
        // An unmatched group converts to an empty string, from which getline reads no value.
        std::istringstream aValues((*it)[3]);
        for (std::string aValue; std::getline(aValues, aValue, '|');)
            aFound.aValues.push_back(aValue);
        aOptions.push_back(aFound);
    }
    return aOptions;
}

} // namespace

// Every option of a command's usage line is in its man page entry, and the completions offer it
// and the values it takes.
TEST(VdeskDocumentationTest, TheManPageAndTheCompletionsKnowEveryOptionOfACommand)
{
    TempTree aTree;
    std::string aPage = sourceFile("docs/vdesk.1");
    for (const std::string& rCommand : helpCommands()) {
        // Only the first line of the help is read, so a command's options must all stand on it.
        std::string aUsage = linesOf(runVdesk({ rCommand, "--help" }).aOut).at(0);
        std::size_t nEntry = aPage.find(".TP\n.B " + rCommand + "\n");
        ASSERT_NE(nEntry, std::string::npos) << rCommand;
        // The entry ends at the next .TP, so its options can't have .TP paragraphs of their own.
        std::string aEntry = aPage.substr(nEntry, aPage.find(".TP", nEntry + 1) - nEntry);
        for (const UsageOption& rOption : optionsOf(aUsage)) {
            EXPECT_NE(aEntry.find("\\fB" + manEscaped(rOption.aName) + "\\fR"), std::string::npos)
                << rCommand << " " << rOption.aName << " in the man page";
            for (const char* pFile : COMPLETIONS) {
                const std::string aScript = sourceFile(pFile);
                // The option must be on the same line as the command's "name)" case label, with a
                // space, bracket or quote on each side, so that a longer option can't stand in for
                // a shorter one.
                EXPECT_TRUE(std::regex_search(aScript,
                    std::regex(rCommand + "\\)[^\n]*[ (\"]"
                        + std::regex_replace(rOption.aName, std::regex("[-]"), "\\-") + "[ )\"]")))
                    << rCommand << " " << rOption.aName << " in " << pFile;
                for (const std::string& rValue : rOption.aValues)
                    EXPECT_NE(aScript.find(rValue), std::string::npos) << rValue << " in " << pFile;
            }
        }
    }
}

// The global options of --help's usage line: in the man page's OPTIONS, the README and both
// completions, with their values; the variables of --help's environment: in the man page's
// ENVIRONMENT and the README; every command in the README.
TEST(VdeskDocumentationTest, GlobalOptionsVariablesAndCommandsAreDocumentedEverywhere)
{
    TempTree aTree;
    const std::string aReadme = sourceFile("README.md");
    const std::string aOptions = manSection("OPTIONS");
    std::vector<UsageOption> aGlobals = optionsOf(linesOf(runVdesk({ "--help" }).aOut).at(0));
    aGlobals.push_back({ "--help", {} });
    aGlobals.push_back({ "--version", {} });
    // Two entries were just added by hand, so at least five must come from the usage line.
    EXPECT_GE(aGlobals.size(), 7u);
    for (const UsageOption& rOption : aGlobals) {
        // Escaped twice: "--json" becomes "\-\-json" as the page has it, then each backslash is
        // doubled so that the regex takes it literally. Both .B and .BI lines are accepted.
        EXPECT_TRUE(std::regex_search(aOptions,
            std::regex("\\.BI? "
                + std::regex_replace(manEscaped(rOption.aName), std::regex("\\\\"), "\\\\")
                + "[ \n]")))
            << rOption.aName << " in the man page's OPTIONS";
        // Only the opening backtick is required, so the README may write a value after the name.
        EXPECT_NE(aReadme.find("`" + rOption.aName), std::string::npos)
            << rOption.aName << " in README";
        for (const char* pFile : COMPLETIONS) {
            const std::string aScript = sourceFile(pFile);
            EXPECT_NE(aScript.find(rOption.aName), std::string::npos)
                << rOption.aName << " in " << pFile;
            for (const std::string& rValue : rOption.aValues)
                EXPECT_NE(aScript.find(rValue), std::string::npos) << rValue << " in " << pFile;
        }
    }
    const std::string aEnvironment = manSection("ENVIRONMENT");
    const std::vector<std::string> aVariables = helpSection("environment:");
    EXPECT_GE(aVariables.size(), 10u);
    for (const std::string& rLine : aVariables) {
        // The names end at the first double space, and a line may hold several: "A, B  text" gives
        // A and B once the comma is dropped.
        std::istringstream aNames(rLine.substr(0, rLine.find("  ")));
        for (std::string aName; aNames >> aName;) {
            if (aName.back() == ',')
                aName.pop_back();
            EXPECT_NE(aEnvironment.find(manEscaped(aName)), std::string::npos)
                << aName << " in the man page's ENVIRONMENT";
            EXPECT_NE(aReadme.find("`" + aName + "`"), std::string::npos) << aName << " in README";
        }
    }
    // The command must open a code span in a line that starts with "|", and a space or the closing
    // backtick must follow it.
    for (const std::string& rCommand : helpCommands())
        EXPECT_TRUE(std::regex_search(aReadme, std::regex("\\n\\|[^\\n]*`" + rCommand + "[ `]")))
            << rCommand << " in README's table";
}

// What bash offers: a name with spaces whole, a command's own options and the global ones, the
// values of an option that takes one.
TEST(VdeskDocumentationTest, BashCompletesNamesWholeOptionsAndTheirValues)
{
    if (std::system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no bash here";
    TempTree aTree;
    const std::string aDir = aTree.makeDir("home/names");
    // Two names with a common start, one with a space: splitting at spaces would offer "my" twice
    // and "file.txt" alone.
    aTree.writeFile("home/names/my file.txt", "");
    aTree.writeFile("home/names/my", "");
    struct Case {
        std::string aWords; // the words of the line, the last one being completed
        std::string aOffered; // what is offered, in brackets
    };
    // The offers are compared as one string, so their order counts too.
    const Case aCases[] = {
        { "vdesk cat my", "[my][my file.txt]" },
        { "vdesk rm --",
            "[--trash][--json][--utc][--answer][--interval][--color][--help][--version]" },
        { "vdesk ls -R --sort ''", "[name][time][size]" },
        { "vdesk --answer a", "[abort][approve]" },
        { "vdesk --color=always ls --color n", "[never]" },
        { "vdesk search . --d", "[--deep]" },
        { "vdesk du --a", "[--apparent-size][--answer]" },
        { "vdesk t", "[tree][trash][touch]" },
    };
    for (const Case& rCase : aCases) {
        const std::string aScript = aTree.path("complete.sh");
        {
            // The inner block closes the stream, which writes the script out before bash reads it.
            std::ofstream aOut(aScript);
            // Bash parses the words itself, so '' becomes an empty last word: "vdesk ls -R --sort
            // ''" has five words and COMP_CWORD is 4. Changing directory first makes the file
            // names relative to the test folder. printf repeats its format for each reply, which
            // gives "[name][time][size]".
            aOut << "cd '" << aDir << "'\nsource '" VONA_TEST_SOURCEDIR
                 << "/tools/vdesk/completion/vdesk.bash'\nCOMP_WORDS=(" << rCase.aWords
                 << ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_vdesk\nprintf '[%s]' "
                    "\"${COMPREPLY[@]}\"\n";
        }
        const std::string aOut = aTree.path("offered.txt");
        ASSERT_EQ(std::system(("bash '" + aScript + "' > '" + aOut + "'").c_str()), 0);
        std::ifstream aIn(aOut);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string aOffered(
            (std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
        EXPECT_EQ(aOffered, rCase.aOffered) << rCase.aWords;
    }
}

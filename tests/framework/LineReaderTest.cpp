// Splitting texts into lines.
#include <gtest/gtest.h>

#include <vona/LineReader.hpp>

#include <vector>

using namespace com::kel::vona;

namespace {

// Collects the lines a LineReader yields for a text and compares them with a table of expected
// lines.
std::vector<std::string> linesOf(std::string_view aText)
{
    std::vector<std::string> aLines;
    std::string aLine;
    for (LineReader aReader(aText); aReader.next(aLine);)
        aLines.push_back(aLine);
    return aLines;
}

TEST(LineReaderTest, LinesAreWhatLiesBetweenNewlines)
{
    // A newline ends a line and does not start another: "a\n" is one line. A carriage return stays
    // part of its line.
    const std::pair<std::string_view, std::vector<std::string>> aCases[] = {
        { "", {} },
        { "\n", { "" } },
        { "a", { "a" } },
        { "a\n", { "a" } },
        { "a\n\nb", { "a", "", "b" } },
        { "a\r\nb\n\n", { "a\r", "b", "" } },
    };
    for (const auto& [aText, aLines] : aCases)
        EXPECT_EQ(linesOf(aText), aLines) << aText;
}

} // namespace

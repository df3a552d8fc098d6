// A sorted listing prints exactly the lines of the unsorted one, in its order:
// the lines it keeps until the end come back as they were made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;

namespace {

class VdeskSortedListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names as bytes: the order of the check below is the byte order.
        SavedEnvironment::set("LC_ALL", "C");
        m_aFolder = m_aTree.makeDir("home/many");
        // Names and contents that make lines share little, much or all but a
        // few bytes with the first one, with runs longer than a piece of code
        // holds, bytes outside ASCII and names that begin alike.
        const std::vector<std::string> aNames = { "a", "ab", "abc.txt", "abcd.txt",
            std::string(250, 'x'), std::string(200, 'x') + ".txt", "\xc3\xa9t\xc3\xa9.ogg",
            "Z-upper.pdf", "file-000000.txt", "file-000001.txt", "file-000010.jpg",
            "file-100000.txt", ".hidden", "sp ace.md", "tab\tname", "q\"uote.json",
            // Names a line holds elsewhere too, and one of a run's length.
            "file", "true", "kind", "mimetype", "file:", "abcd" };
        long nSize = 0;
        for (const std::string& rName : aNames) {
            const std::string aPath
                = m_aTree.writeFile("home/many/" + rName, std::string(std::size_t(nSize), 'd'));
            const struct utimbuf aTimes {
                1000000000 + nSize * 3600, 1000000000 + nSize * 3600
            };
            ::utime(aPath.c_str(), &aTimes);
            nSize = (nSize * 7 + 5) % 97;
        }
        m_aTree.makeDir("home/many/folder-a");
        m_aTree.makeDir("home/many/" + std::string(120, 'f'));
        // More than the first lines the coder learns from: the rest are coded
        // against what it has learnt, on the threads that prepare them. And
        // enough to be printed in several runs, on several threads, some of
        // them with names alike in their first sixteen bytes.
        for (std::size_t n = 0; n < BULK; ++n)
            m_aTree.writeFile((n % 3 ? "home/many/bulk-" : "home/many/shared-first-sixteen-")
                    + std::to_string(n * 7919 % 100000) + ".dat",
                std::string(std::size_t(n % 13), 'b'));
    }

    static constexpr std::size_t BULK = 2000;
    static constexpr std::size_t ENTRIES = 24 + BULK;

    SavedEnvironment m_aLocale { { "LC_ALL" } };
    TempTree m_aTree;
    std::string m_aFolder;
};

std::vector<std::string> sorted(std::vector<std::string> aLines)
{
    std::sort(aLines.begin(), aLines.end());
    return aLines;
}

} // namespace

TEST_F(VdeskSortedListingTest, PrintsTheLinesOfTheUnsortedListing)
{
    struct Case {
        std::vector<std::string> aOptions;
        std::size_t nLines; // JSON ends with a line that tells how the command ended
    };
    const std::vector<Case> aCases = { { { "ls", "-l" }, ENTRIES },
        { { "--json", "ls", "-l" }, ENTRIES + 1 }, { { "ls", "-l", "--url" }, ENTRIES },
        { { "ls" }, ENTRIES }, { { "--json", "ls", "-l", "--sort", "size" }, ENTRIES + 1 },
        { { "ls", "-l", "--sort", "time", "-r" }, ENTRIES } };
    for (const Case& rCase : aCases) {
        std::vector<std::string> aSorted = rCase.aOptions;
        aSorted.push_back(m_aFolder);
        std::vector<std::string> aUnsorted = aSorted;
        aUnsorted.insert(aUnsorted.end() - 1, "-U");
        const VdeskResult aInOrder = runVdesk(aSorted);
        const VdeskResult aAsDelivered = runVdesk(aUnsorted);
        ASSERT_EQ(aInOrder.nExit, 0) << aInOrder.aErr;
        ASSERT_EQ(aAsDelivered.nExit, 0) << aAsDelivered.aErr;
        const std::vector<std::string> aLines = linesOf(aInOrder.aOut);
        EXPECT_EQ(aLines.size(), rCase.nLines) << aSorted.front();
        EXPECT_EQ(sorted(aLines), sorted(linesOf(aAsDelivered.aOut))) << aSorted.front();
    }
}

TEST_F(VdeskSortedListingTest, OrdersByNameAsBytes)
{
    // Names as they are, each ending in a zero: no quoting to undo.
    const VdeskResult aResult = runVdesk({ "ls", "-0", m_aFolder });
    ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
    std::vector<std::string> aNames;
    for (std::size_t nAt = 0, nEnd; (nEnd = aResult.aOut.find('\0', nAt)) != std::string::npos;
         nAt = nEnd + 1)
        aNames.push_back(aResult.aOut.substr(nAt, nEnd - nAt));
    EXPECT_EQ(aNames.size(), ENTRIES);
    EXPECT_TRUE(std::is_sorted(aNames.begin(), aNames.end())) << aResult.aOut;
}

namespace {

// A field of a JSON line as it is written (quotes and escapes kept), or "null".
std::string fieldOf(const std::string& rLine, const std::string& rName)
{
    const std::string aKey = "\"" + rName + "\":";
    const std::size_t nAt = rLine.find(aKey);
    if (nAt == std::string::npos)
        return "null";
    std::size_t nEnd = nAt + aKey.size();
    if (rLine[nEnd] == '"') {
        for (++nEnd; rLine[nEnd] != '"'; ++nEnd)
            nEnd += rLine[nEnd] == '\\';
        ++nEnd;
    } else {
        nEnd = rLine.find_first_of(",}", nEnd);
    }
    return rLine.substr(nAt + aKey.size(), nEnd - nAt - aKey.size());
}

// The name a line's URL ends in, as bytes.
std::string nameOf(const std::string& rLine)
{
    const std::string aUrl = fieldOf(rLine, "url");
    std::string aName;
    for (std::size_t n = aUrl.rfind('/') + 1; n + 1 < aUrl.size(); ++n) {
        if (aUrl[n] == '%') {
            aName += char(std::stoi(aUrl.substr(n + 1, 2), nullptr, 16));
            n += 2;
        } else {
            aName += aUrl[n];
        }
    }
    return aName;
}

} // namespace

TEST_F(VdeskSortedListingTest, OrdersBySizeOrTimeThenByName)
{
    struct Case {
        const char* pOrder;
        bool bReverse;
    };
    for (const Case& rCase : { Case { "size", false }, Case { "size", true },
             Case { "time", false }, Case { "time", true } }) {
        std::vector<std::string> aOptions = { "--json", "ls", "-l", "--sort", rCase.pOrder };
        if (rCase.bReverse)
            aOptions.push_back("-r");
        aOptions.push_back(m_aFolder);
        const VdeskResult aResult = runVdesk(aOptions);
        ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
        std::vector<std::string> aLines = linesOf(aResult.aOut);
        ASSERT_EQ(aLines.size(), ENTRIES + 1);
        aLines.pop_back();
        if (rCase.bReverse)
            std::reverse(aLines.begin(), aLines.end());
        // The largest (newest) first, and those alike by name; a size is a
        // number or null for none, a time a text of one width.
        const bool bBySize = rCase.pOrder == std::string("size");
        const auto sizeOf = [](const std::string& rLine) {
            const std::string aSize = fieldOf(rLine, "size");
            return aSize == "null" ? -1 : std::stoll(aSize);
        };
        for (std::size_t n = 1; n < aLines.size(); ++n) {
            const std::string& rBefore = aLines[n - 1];
            const std::string& rAfter = aLines[n];
            const int nOrder = bBySize
                ? (sizeOf(rBefore) > sizeOf(rAfter)) - (sizeOf(rBefore) < sizeOf(rAfter))
                : fieldOf(rBefore, "modified").compare(fieldOf(rAfter, "modified"));
            EXPECT_TRUE(nOrder > 0 || (nOrder == 0 && nameOf(rBefore) < nameOf(rAfter)))
                << rCase.pOrder << "\n" << rBefore << "\n" << rAfter;
        }
    }
}

TEST(VdeskShortLinesTest, ListingOfNamesShorterThanACodedRun)
{
    // A line shorter than a run of code learnt first, then a long one: the
    // coder must not look before the start of what it learnt. Which line comes
    // first is the directory's order, so there are folders of several pairs.
    SavedEnvironment aLocale({ "LC_ALL" });
    SavedEnvironment::set("LC_ALL", "C");
    TempTree aTree;
    for (char cShort = 'a'; cShort <= 'p'; ++cShort) {
        const std::string aFolder = aTree.makeDir("home/" + std::string(1, cShort));
        const std::vector<std::string> aNames
            = { std::string(1, cShort), "long-name-" + std::string(1, cShort) + ".txt" };
        for (const std::string& rName : aNames)
            aTree.writeFile("home/" + std::string(1, cShort) + "/" + rName, "");
        const VdeskResult aResult = runVdesk({ "ls", aFolder });
        ASSERT_EQ(aResult.nExit, 0) << aResult.aErr;
        EXPECT_EQ(linesOf(aResult.aOut), sorted(aNames)) << aFolder;
    }
}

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
            "file-100000.txt", ".hidden", "sp ace.md", "tab\tname", "q\"uote.json" };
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
        // against what it has learnt, on the threads that prepare them.
        for (std::size_t n = 0; n < BULK; ++n)
            m_aTree.writeFile("home/many/bulk-" + std::to_string(n * 7919 % 100000) + ".dat",
                std::string(std::size_t(n % 13), 'b'));
    }

    static constexpr std::size_t BULK = 300;
    static constexpr std::size_t ENTRIES = 18 + BULK;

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

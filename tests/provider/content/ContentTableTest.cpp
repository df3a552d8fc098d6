// The registry's open-addressed table: what it finds after any sequence of
// entries, replacements and erasures, however full, grown or shrunk it is.
#include "content/ContentTable.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace com::kel::vona::test {
namespace {

using hierarchy::ContentTable;
using hierarchy::DesktopContent;
using hierarchy::SharedPath;

// Distinct addresses standing for contents: the table never follows them.
char g_aContents[64];
DesktopContent* content(int n) { return reinterpret_cast<DesktopContent*>(&g_aContents[n]); }

std::u16string digits(int n)
{
    const std::string aDigits = std::to_string(n);
    return std::u16string(aDigits.begin(), aDigits.end());
}

// Paths of several lengths, as in a tree.
std::u16string pathNumber(int n)
{
    return u"/home/u/" + std::u16string(std::size_t(n % 7 + 1), u'd') + u"/" + digits(n);
}

// What the table should hold, by path.
using Model = std::unordered_map<std::u16string, DesktopContent*>;

void enter(ContentTable& rTable, Model& rModel, const std::u16string& rPath, DesktopContent* p)
{
    const SharedPath aPath(rPath);
    rTable.entryFor(aPath, aPath.hash()) = { aPath, p };
    rModel[rPath] = p;
}

void erase(ContentTable& rTable, Model& rModel, const std::u16string& rPath, DesktopContent* p)
{
    rTable.erase(rPath, SharedPath::Hash()(rPath), p);
    if (auto aFound = rModel.find(rPath); aFound != rModel.end() && aFound->second == p)
        rModel.erase(aFound);
}

// Every path ever used is found as the model says, and nothing else is held.
void expectHolds(const ContentTable& rTable, const Model& rModel, int nPaths, const char* pWhen)
{
    ASSERT_EQ(rTable.size(), rModel.size()) << pWhen;
    for (int n = 0; n < nPaths; ++n) {
        const std::u16string aPath = pathNumber(n);
        const auto aFound = rModel.find(aPath);
        ASSERT_EQ(rTable.find(aPath, SharedPath::Hash()(aPath)),
            aFound == rModel.end() ? nullptr : aFound->second)
            << pWhen << ", path " << n;
    }
    std::size_t nVisited = 0;
    rTable.forEach([&](const ContentTable::Entry& rEntry) {
        ++nVisited;
        const auto aFound = rModel.find(std::u16string(rEntry.aPath.view()));
        ASSERT_NE(aFound, rModel.end()) << pWhen;
        EXPECT_EQ(rEntry.pContent, aFound->second) << pWhen;
    });
    EXPECT_EQ(nVisited, rModel.size()) << pWhen;
}

// Every text of up to eight units of a letter, a slash and two units that
// share a byte with a slash: the name starts where the last slash ends.
TEST(SharedPathTest, ANameStartsJustAfterTheLastSlash)
{
    const char16_t aUnits[] = { u'a', u'/', u'\u012F', u'\u2F2F' };
    std::u16string aText;
    for (std::size_t nLength = 0; nLength <= 8; ++nLength) {
        std::size_t nTexts = 1;
        for (std::size_t i = 0; i < nLength; ++i)
            nTexts *= 4;
        for (std::size_t nText = 0; nText < nTexts; ++nText) {
            aText.clear();
            for (std::size_t n = nText, i = 0; i < nLength; ++i, n /= 4)
                aText += aUnits[n % 4];
            const std::size_t nSlash = aText.rfind(u'/');
            ASSERT_EQ(SharedPath::nameStart(aText), nSlash == std::u16string::npos ? 0 : nSlash + 1)
                << nLength << " " << nText;
        }
    }
}

TEST(ContentTableTest, AgreesWithAMapThroughAnySequence)
{
    // Few paths in a small table make long runs that wrap past its end; many
    // make it grow and, emptied again, shrink. Erasures name the entered
    // content or another one, which must leave the entry.
    struct Case {
        int nPaths;
        int nSteps;
        unsigned nSeed;
    } const aCases[] = { { 7, 2000, 1 }, { 40, 5000, 2 }, { 3000, 40000, 3 } };
    for (const Case& rCase : aCases) {
        ContentTable aTable;
        Model aModel;
        std::mt19937 aRandom(rCase.nSeed);
        for (int nStep = 0; nStep < rCase.nSteps; ++nStep) {
            const int nPath = int(aRandom() % unsigned(rCase.nPaths));
            DesktopContent* pContent = content(int(aRandom() % 4));
            // Entering first, erasing more later: the table fills, then empties.
            const bool bEnter = aRandom() % 100 < (nStep < rCase.nSteps / 2 ? 70u : 20u);
            if (bEnter)
                enter(aTable, aModel, pathNumber(nPath), pContent);
            else
                erase(aTable, aModel, pathNumber(nPath), pContent);
            if (nStep % (rCase.nSteps / 20) == 0)
                expectHolds(aTable, aModel, rCase.nPaths, "on the way");
        }
        expectHolds(aTable, aModel, rCase.nPaths, "at the end");
        for (int n = 0; n < rCase.nPaths; ++n)
            for (int nContent = 0; nContent < 4; ++nContent)
                erase(aTable, aModel, pathNumber(n), content(nContent));
        expectHolds(aTable, aModel, rCase.nPaths, "emptied");
    }
}

TEST(ContentTableTest, AnEntryIsReplacedInPlace)
{
    ContentTable aTable;
    const SharedPath aPath(u"/a/b");
    aTable.entryFor(aPath, aPath.hash()) = { aPath, content(1) };
    // A second block of the same text finds the entry, which takes it.
    const SharedPath aAgain(u"/a/b");
    ContentTable::Entry& rEntry = aTable.entryFor(aAgain, aAgain.hash());
    EXPECT_EQ(rEntry.pContent, content(1));
    rEntry = { aAgain, content(2) };
    EXPECT_EQ(aTable.size(), 1u);
    EXPECT_EQ(aTable.find(u"/a/b", aPath.hash()), content(2));
    EXPECT_EQ(aTable.find(u"/a/c", SharedPath(u"/a/c").hash()), nullptr);
    EXPECT_EQ(aTable.find(u"", SharedPath().hash()), nullptr)
        << "nothing is held for the empty path";
}

TEST(ContentTableTest, RoomGrowsAtLeastTwofoldAndShrinksWhenAQuarterIsUsed)
{
    ContentTable aTable;
    aTable.reserve(1000);
    const std::size_t nReserved = aTable.capacity();
    EXPECT_GE(nReserved * 7, 1000u * 8) << "1000 entries fit without growing";
    EXPECT_LT(nReserved, 1200u) << "and the room is not much more";
    aTable.reserve(1001);
    EXPECT_GE(aTable.capacity(), 2 * nReserved)
        << "a second reservation does not rebuild step by step";

    Model aModel;
    for (int n = 0; n < 1000; ++n)
        enter(aTable, aModel, pathNumber(n), content(0));
    const std::size_t nFull = aTable.capacity();
    for (int n = 0; n < 1000; ++n)
        erase(aTable, aModel, pathNumber(n), content(0));
    EXPECT_LT(aTable.capacity(), nFull / 8) << "an emptied table gives its room back";
    expectHolds(aTable, aModel, 1000, "emptied");
}

} // namespace
} // namespace com::kel::vona::test

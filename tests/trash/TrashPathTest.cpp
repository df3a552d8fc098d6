// Which paths lie inside a trash's folders: the rule every layout and the journal use.
#include <trash/TrashLayout.hpp>

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

// Puts the same pairs to isPathWithin and isPathAtOrWithin; their answers differ only where path
// and folder are equal.
TEST(TrashPathTest, APathIsWithinAFolderOnlyStrictlyBelowIt)
{
    struct Case {
        const char* pPath;
        const char* pFolder;
        bool bWithin;
        bool bAtOrWithin;
    };
    // "/ab" starts with "/a" but lies beside it, so comparing prefixes is not enough: a slash has
    // to follow the folder's name. "/" already ends in one, so "/data/doc.txt" is within it
    // without a second slash.
    const Case aCases[] = {
        { "/data/doc.txt", "/", true, true },
        { "/.Trash-0/files/doc.txt", "/", true, true },
        { "/", "/", false, true },
        { "/a/b", "/a", true, true },
        { "/a", "/a", false, true },
        { "/ab", "/a", false, false },
        { "/a", "/a/b", false, false },
        { "relative", "/", false, false },
    };
    for (const Case& rCase : aCases) {
        EXPECT_EQ(isPathWithin(rCase.pPath, rCase.pFolder), rCase.bWithin)
            << rCase.pPath << " in " << rCase.pFolder;
        EXPECT_EQ(isPathAtOrWithin(rCase.pPath, rCase.pFolder), rCase.bAtOrWithin)
            << rCase.pPath << " at or in " << rCase.pFolder;
    }
}

} // namespace
} // namespace com::kel::vona::test

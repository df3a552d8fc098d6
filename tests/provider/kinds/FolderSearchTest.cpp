// Searching below a folder, as deep as its recursion asks.
#include "provider/kinds/KindsFixture.hpp"

namespace com::kel::vona::test {
namespace {

class FolderSearchTest : public KindsTest {
protected:
    FolderSearchTest()
    {
        m_aTree.makeDir("a/b");
        m_aTree.writeFile("a/d.txt", "");
        m_aTree.writeFile("a/b/c.txt", "");
        m_aA = create(m_aTree.path("a"));
        m_aB = create(m_aTree.path("a/b"));
        folder(m_aA)->updateMembers();
        folder(m_aB)->updateMembers();
    }

    // The base names of what a search from the origin asks the matcher about.
    std::vector<std::string> searched(plixo::SearchRecursion eRecursion)
    {
        return searchedNames(m_aA.pContent, eRecursion);
    }

    DesktopContent::ContentEntry m_aA;
    DesktopContent::ContentEntry m_aB;
};

TEST_F(FolderSearchTest, RecursionDecidesHowDeepTheSearchGoes)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(searched(plixo::SearchRecursion::NONE), (Names { "a" }));
    EXPECT_EQ(searched(plixo::SearchRecursion::ONE_LEVEL), (Names { "a", "b", "d.txt" }));
    EXPECT_EQ(searched(plixo::SearchRecursion::DEEP), (Names { "a", "b", "c.txt", "d.txt" }));
}

} // namespace
} // namespace com::kel::vona::test

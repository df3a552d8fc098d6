// Where a client finds the component registry, and what it says when there is none.
#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"

#include <vona/client/ClientError.hpp>
#include <vona/client/RegistrySearch.hpp>

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

class RegistrySearchTest : public ::testing::Test {
protected:
    SavedEnvironment m_aSaved { { "VONA_REGISTRY" } };
    TempTree m_aTree;
};

TEST_F(RegistrySearchTest, TheEnvironmentComesFirst)
{
    const std::string aRegistry = m_aTree.writeFile("my.registry", "");
    SavedEnvironment::set("VONA_REGISTRY", aRegistry.c_str());
    EXPECT_EQ(client::findRegistry(), aRegistry);
}

TEST_F(RegistrySearchTest, AnUnreadableNamedRegistryIsNamed)
{
    const std::string aMissing = m_aTree.path("missing.registry");
    SavedEnvironment::set("VONA_REGISTRY", aMissing.c_str());
    try {
        client::findRegistry();
        FAIL() << "no failure";
    } catch (const client::ClientError& rError) {
        EXPECT_EQ(rError.subject(), aMissing);
        EXPECT_NE(rError.cause().find("no such file or directory"), std::string::npos)
            << rError.cause();
    }
}

// The test programs lie in the build's bin/, the libraries in its lib/vona/ as installed, and the
// registry above them: none of the places a client's search looks at, each named once.
TEST_F(RegistrySearchTest, NoneFoundNamesThePlacesSearched)
{
    SavedEnvironment::set("VONA_REGISTRY", "");
    try {
        client::findRegistry();
        FAIL() << "no failure";
    } catch (const client::ClientError& rError) {
        EXPECT_EQ(rError.subject(), "component registry");
        const std::string aCause = rError.cause();
        for (const std::string aPlace :
            { VONA_TEST_BINDIR "/vona.registry", VONA_TEST_BINDIR "/../lib/vona/vona.registry" }) {
            const std::size_t nFirst = aCause.find(aPlace);
            ASSERT_NE(nFirst, std::string::npos) << aCause;
            EXPECT_EQ(aCause.find(aPlace, nFirst + 1), std::string::npos) << aCause;
        }
    }
}

} // namespace
} // namespace com::kel::vona::test

// The trash location is fixed for the life of the process, so each way of
// finding it has a test program of its own.
#include "RootFixture.hpp"
#include "support/TempTree.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Security.hpp>

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

TEST(TrashDirDefaultTest, WithoutConfigurationTheTrashLivesInTheHomeDirectory)
{
    TempTree aTree;
    Reference<FakeServiceManager> xServices = servicesWith({});
    Reference<SuperRootContent> xRoot = makeRoot(xServices);
    String aUser;
    ASSERT_TRUE(getUserName(aUser));
    xRoot->initialize(Sequence<Any>({ Any(environmentFor(aUser)) }));
    String aHome = SuperRootContent::getHomeDirectory();
    ASSERT_FALSE(aHome.empty());

    const String aExpected = hierarchy::file_helper::normalizeFileName(aHome) + u"/.qv-fsys-trash";
    EXPECT_EQ(SuperRootContent::getTrashDir(), aExpected);
    EXPECT_EQ(xServices->requests(u"com.kel.vona.config.SpecialConfigManager"), 1);

    // Computed once: a later account does not move it, nor is the service asked again.
    xRoot->initialize(Sequence<Any>({ Any(environmentFor(u"root")) }));
    EXPECT_EQ(SuperRootContent::getTrashDir(), aExpected);
    EXPECT_EQ(xServices->requests(u"com.kel.vona.config.SpecialConfigManager"), 1);
}

} // namespace
} // namespace com::kel::vona::test

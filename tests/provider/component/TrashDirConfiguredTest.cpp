// The trash location is fixed for the life of the process, so each way of
// finding it has a test program of its own.
#include "RootFixture.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace com::kel::vona::test {
namespace {

TEST(TrashDirConfiguredTest, ConfiguredDirectoryIsSubstitutedNormalisedAndPublishedOnce)
{
    TempTree aTree;
    Reference<FakeConfiguration> xConfiguration = new FakeConfiguration;
    xConfiguration->m_aTmp = fromUtf8(aTree.root());
    xConfiguration->m_xRoot->createKey(u"Directories")
        ->createKey(u"Trash-Dir")
        ->setStringValue(u"$(tmp)//bin/./");
    Reference<FakeServiceManager> xServices = servicesWith({});
    xServices->offer(u"com.kel.vona.config.SpecialConfigManager",
        asInterface(static_cast<registry::XSimpleRegistry*>(xConfiguration.get())));
    Reference<SuperRootContent> xRoot = makeRoot(xServices);

    // A failing service passes its exception on and leaves nothing half made.
    Reference<registry::XRegistryKey> xValueKey
        = xConfiguration->m_xRoot->openKey(u"Directories")->openKey(u"Trash-Dir");
    auto* pValueKey = static_cast<FakeKey*>(xValueKey.get());
    pValueKey->m_aBeforeRead = [] { throw lang::RuntimeException(u"configuration unavailable"); };
    EXPECT_THROW(SuperRootContent::getTrashDir(), lang::RuntimeException);
    pValueKey->m_aBeforeRead = nullptr;

    const String aExpected = fromUtf8(aTree.root()) + u"/bin/fsys-trash";
    std::vector<String> aSeen(8);
    std::vector<std::thread> aThreads;
    for (size_t i = 0; i < aSeen.size(); ++i)
        aThreads.emplace_back([&aSeen, i] { aSeen[i] = SuperRootContent::getTrashDir(); });
    for (std::thread& rThread : aThreads)
        rThread.join();
    for (const String& rSeen : aSeen)
        EXPECT_EQ(rSeen, aExpected);
    EXPECT_EQ(xServices->requests(u"com.kel.vona.config.SpecialConfigManager"), 2);
}

} // namespace
} // namespace com::kel::vona::test

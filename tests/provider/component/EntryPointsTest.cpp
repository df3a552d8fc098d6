// The three exported functions, called the way the framework's loader calls them.
#include "RootFixture.hpp"

#include <vona/ComponentEntry.hpp>
#include <vona/Mapping.hpp>
#include <vona/Registry.hpp>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace com::kel::vona::test {
namespace {

// Loads the provider library, looks up its three functions by symbol name and calls them with raw
// pointers. One writes the service's registry keys, one returns a factory for the implementation
// name, and one returns a version record. Factories differ from call to call, but the root they
// hand out is shared while somebody holds it. It keeps the service manager of the factory that
// created it, which is how the tests tell one root from the next.
constexpr char16_t aImplementation[] = u"com.kel.vona.hierarchy.UnixDesktopService";

class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the library's functions at load, so an undefined one fails here with a
        // message and not in the middle of a test.
        m_pLibrary = dlopen(VONA_TEST_LIBDIR "/libdesktopprovider.so", RTLD_NOW);
        ASSERT_NE(m_pLibrary, nullptr) << dlerror();
        m_pWrite = reinterpret_cast<WriteComponentInfoFunction>(
            dlsym(m_pLibrary, WRITE_COMPONENT_INFO_SYMBOL));
        m_pCreate = reinterpret_cast<CreateComponentFactoryFunction>(
            dlsym(m_pLibrary, CREATE_COMPONENT_FACTORY_SYMBOL));
        m_pVersion
            = reinterpret_cast<GetVersionInfoFunction>(dlsym(m_pLibrary, GET_VERSION_INFO_SYMBOL));
        ASSERT_TRUE(m_pWrite && m_pCreate && m_pVersion);
    }
    // The locals of a test are gone before TearDown runs, so no factory or root from the library
    // is still held when it is closed.
    void TearDown() override
    {
        if (m_pLibrary)
            dlclose(m_pLibrary);
    }

    // The factory as the loader would take it over.
    Reference<lang::XSingleServiceFactory> factoryFor(
        const char16_t* pName, const Reference<lang::XMultiServiceFactory>& xServices)
    {
        void* pFactory = m_pCreate(pName, toEnvironmentPointer(xServices));
        // The pointer must first be cast to the XInterface it was passed as and only then to the
        // factory type. NoAcquire takes over the count the function already added; acquiring again
        // would leak the factory.
        return Reference<lang::XSingleServiceFactory>(
            static_cast<lang::XSingleServiceFactory*>(static_cast<lang::XInterface*>(pFactory)),
            NoAcquire);
    }

    void* m_pLibrary = nullptr;
    WriteComponentInfoFunction m_pWrite = nullptr;
    CreateComponentFactoryFunction m_pCreate = nullptr;
    GetVersionInfoFunction m_pVersion = nullptr;
};

TEST_F(EntryPointsTest, WriteComponentInfoCreatesTheServiceKey)
{
    // Without a key there is nowhere to write, so the call reports failure.
    EXPECT_FALSE(m_pWrite(nullptr));

    Reference<registry::XSimpleRegistry> xRegistry = createMemoryRegistry();
    Reference<registry::XRegistryKey> xRoot = xRegistry->getRootKey();
    EXPECT_TRUE(m_pWrite(toEnvironmentPointer(xRoot)));
    // The key path is the implementation name, then VONA/SERVICES, then the service name; this is
    // where the service can be found by name.
    EXPECT_TRUE(xRoot
                    ->openKey(u"com.kel.vona.hierarchy.UnixDesktopService/VONA/SERVICES/"
                              u"com.kel.vona.hierarchy.Desktop")
                    .is());

    // Something that is no registry key is refused.
    EXPECT_FALSE(m_pWrite(toEnvironmentPointer(xRegistry)));
}

TEST_F(EntryPointsTest, ForeignImplementationNamesGetNoFactory)
{
    Reference<lang::XMultiServiceFactory> xServices = servicesWith({}).get();
    // The implementation name is matched exactly: different case, the service name and an empty
    // name all give a null factory and a message on standard output.
    for (const char16_t* pName :
        { u"com.kel.vona.hierarchy.unixdesktopservice", u"com.kel.vona.hierarchy.Desktop", u"" }) {
        ::testing::internal::CaptureStdout();
        void* pFactory = m_pCreate(pName, toEnvironmentPointer(xServices));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "wrong implementation\n");
        EXPECT_EQ(pFactory, nullptr);
    }
}

TEST_F(EntryPointsTest, FactoryHandsOutOneRootWhateverServiceManagerAsks)
{
    Reference<FakeServiceManager> xFirst = servicesWith({});
    Reference<FakeServiceManager> xSecond = servicesWith({});
    ::testing::internal::CaptureStdout();
    Reference<lang::XSingleServiceFactory> xFactory = factoryFor(aImplementation, xFirst.get());
    Reference<lang::XSingleServiceFactory> xOther = factoryFor(aImplementation, xSecond.get());
    // The matching name gives no message, so empty output shows that both requests were accepted.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(xFactory.is());
    ASSERT_TRUE(xOther.is());

    Reference<lang::XServiceInfo> xInfo(xFactory, Query);
    ASSERT_TRUE(xInfo.is());
    // The factory answers for the implementation name and for exactly one service, the same two
    // names that are written to the registry.
    EXPECT_EQ(xInfo->getImplementationName(), aImplementation);
    EXPECT_TRUE(xInfo->supportsService(u"com.kel.vona.hierarchy.Desktop"));
    EXPECT_EQ(xInfo->getSupportedServiceNames().getLength(), 1);

    Reference<lang::XInterface> xRoot = xFactory->createInstance();
    ASSERT_TRUE(xRoot.is());
    EXPECT_TRUE(xFactory->createInstance() == xRoot);
    // The second factory finds the root made through the first and returns it, so the root's
    // service manager stays xFirst.
    EXPECT_TRUE(xOther->createInstance() == xRoot);
    EXPECT_TRUE(SuperRootContent::getSuperRoot()->m_xServiceFactory == xFirst);

    // With the last reference the root goes; the next request makes another.
    xRoot.clear();
    // Both factories are still alive, so this also shows that neither of them holds the root.
    EXPECT_EQ(SuperRootContent::getSuperRoot(), nullptr);
    xRoot = xOther->createInstance();
    // This time xOther's request creates the root, so it carries the second manager.
    EXPECT_TRUE(SuperRootContent::getSuperRoot()->m_xServiceFactory == xSecond);
}

TEST_F(EntryPointsTest, VersionRecordIsNewEveryTime)
{
    // The caller owns the record and frees it with delete; a shared record would be freed twice
    // here.
    std::unique_ptr<VersionRecord> pFirst(m_pVersion());
    std::unique_ptr<VersionRecord> pSecond(m_pVersion());
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_NE(pFirst.get(), pSecond.get());
    // The build data is compared with fixed text, so compiling the library again must not change
    // it.
    EXPECT_STREQ(pFirst->buildTime, "12:03:40");
    EXPECT_STREQ(pFirst->buildDate, "May  3 2000");
    EXPECT_STREQ(pFirst->versionNumber, "569");
    EXPECT_EQ(pFirst->minorLetter, 'u');
    // The last field ends the record: its terminator is the record's last byte.
    EXPECT_EQ(std::memcmp(pFirst->buildNumber, "5135", 5), 0);
}

} // namespace
} // namespace com::kel::vona::test

// The component factory: making and initialising instances, environments, interfaces.
#include <gtest/gtest.h>

#include <com/kel/vona/frame.hpp>
#include <vona/Factory.hpp>
#include <vona/Mapping.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/WeakObject.hpp>

using namespace com::kel::vona;

namespace {

// Remembers what it was initialized with; answers XConfigManager with it.
class Recorder final : public WeakObject,
                       public lang::XInitialization,
                       public frame::XConfigManager {
public:
    // Offers the two interfaces the tests need, one to receive arguments and one to read them
    // back, and leaves other types to WeakObject.
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<lang::XInitialization*>(this),
            static_cast<frame::XConfigManager*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void initialize(const Sequence<Any>& rArguments) override
    {
        // Clearing first makes a call with no arguments leave an empty text, which differs from
        // the starting "never".
        m_aSeen.clear();
        // The arguments "one" and "two" give "one;two;", so both their order and their number can
        // be checked. An argument that is not a string makes get throw.
        for (const Any& rArgument : rArguments)
            m_aSeen += rArgument.get<String>() + u";";
    }
    // The parameter is ignored; this is how a test reads the record through an interface, without
    // knowing the class.
    String substituteVariables(const String&) override { return m_aSeen; }

private:
    // Stays in place until initialize runs, so reading "never" proves it was not called.
    String m_aSeen = u"never";
};

// Has no XInitialization, so a factory has no way to hand it arguments.
class Plain final : public WeakObject { };

// Overwritten by each createRecorder call. It is a counted reference, so it keeps the manager
// alive until it is cleared.
Reference<lang::XMultiServiceFactory> g_xSeenManager;

// Recorder reaches XInterface through several bases, so a direct conversion would be ambiguous;
// the cast to XInitialization picks one path.
Reference<lang::XInterface> createRecorder(const Reference<lang::XMultiServiceFactory>& xManager)
{
    g_xSeenManager = xManager;
    return Reference<lang::XInterface>(static_cast<lang::XInitialization*>(new Recorder));
}

Reference<lang::XInterface> createPlain(const Reference<lang::XMultiServiceFactory>&)
{
    return Reference<lang::XInterface>(static_cast<lang::XWeak*>(new Plain));
}

// The instance must support XConfigManager, as the result of the query is used unchecked.
String seen(const Reference<lang::XInterface>& xInstance)
{
    return Reference<frame::XConfigManager>(xInstance, Query)->substituteVariables(u"");
}

} // namespace

TEST(SingleFactoryTest, MakesInstancesAndDescribesItsImplementation)
{
    Reference<lang::XSingleServiceFactory> xFactory
        = createSingleFactory({}, u"test.Impl", &createRecorder, { u"test.A", u"test.B" });
    ASSERT_TRUE(xFactory.is());
    Reference<lang::XInterface> xFirst = xFactory->createInstance();
    EXPECT_EQ(seen(xFirst), u"never") << "no arguments, no initialize";
    // xFirst is still held during the comparison, so the second instance cannot come to lie at the
    // address of a freed first one.
    EXPECT_FALSE(xFirst == xFactory->createInstance()) << "a new instance per call";

    Reference<lang::XServiceInfo> xInfo(xFactory, Query);
    ASSERT_TRUE(xInfo.is());
    EXPECT_EQ(xInfo->getImplementationName(), u"test.Impl");
    EXPECT_TRUE(xInfo->supportsService(u"test.B"));
    // Service names are compared with case: "test.B" is listed, "test.b" is not.
    EXPECT_FALSE(xInfo->supportsService(u"test.b"));
    EXPECT_EQ(xInfo->getSupportedServiceNames(), (Sequence<String> { u"test.A", u"test.B" }));
}

TEST(SingleFactoryTest, HandsArgumentsToInitialize)
{
    Reference<lang::XSingleServiceFactory> xFactory
        = createSingleFactory({}, u"test.Impl", &createRecorder, {});
    Reference<lang::XInterface> xInstance
        = xFactory->createInstanceWithArguments({ Any(String(u"one")), Any(String(u"two")) });
    EXPECT_EQ(seen(xInstance), u"one;two;");
    // The empty text instead of "never" shows that initialize ran, unlike after createInstance.
    EXPECT_EQ(seen(xFactory->createInstanceWithArguments({})), u"")
        << "an empty list is still handed over";

    Reference<lang::XSingleServiceFactory> xPlain
        = createSingleFactory({}, u"test.Plain", &createPlain, {});
    EXPECT_THROW(
        xPlain->createInstanceWithArguments({ Any(Int32(1)) }), lang::IllegalArgumentException)
        << "arguments an instance cannot take are not dropped silently";
    // With nothing to hand over, an instance without XInitialization is accepted.
    EXPECT_TRUE(xPlain->createInstanceWithArguments({}).is());
}

TEST(SingleFactoryTest, PassesItsServiceManagerToEveryInstance)
{
    Reference<lang::XMultiServiceFactory> xManager = createServiceManager("");
    Reference<lang::XSingleServiceFactory> xFactory
        = createSingleFactory(xManager, u"test.Impl", &createRecorder, {});
    xFactory->createInstanceWithArguments({});
    // createRecorder stored the manager it was given, so equality here shows that the factory
    // passed on its own.
    EXPECT_TRUE(g_xSeenManager == xManager);
    // Drops the global hold, so that the manager does not live on past this test because of it.
    g_xSeenManager.clear();
    // Without a creating function the result is an empty reference, not a factory that fails
    // later.
    EXPECT_FALSE(createSingleFactory(xManager, u"test.None", nullptr, {}).is());
}

TEST(MappingTest, KnowsExactlyTheTwoEnvironments)
{
    struct Case {
        const char16_t* pFrom;
        const char16_t* pTo;
        bool bValid;
    };
    // Both names must be known and match in case, so "Kelabi5" is refused. A mapping from an
    // environment to itself is valid.
    const Case aCases[] = {
        { u"vona", u"kelabi5", true },
        { u"kelabi5", u"vona", true },
        { u"vona", u"vona", true },
        { u"vona", u"Kelabi5", false },
        { u"", u"vona", false },
        { u"kelabi5", u"other", false },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(getMappingByName(rCase.pFrom, rCase.pTo, u"").is(), rCase.bValid)
            << testing::PrintToString(std::u16string(rCase.pFrom)) << " to "
            << testing::PrintToString(std::u16string(rCase.pTo));
    // The third argument has no influence on whether a mapping is found.
    EXPECT_TRUE(getMappingByName(u"vona", u"kelabi5", u"any purpose").is());
}

TEST(MappingTest, HandsOutTheAskedInterfaceAcquired)
{
    Mapping aMapping = getMappingByName(u"vona", u"kelabi5", u"");
    Reference<lang::XInitialization> xInit(new Recorder);
    WeakReference<lang::XInterface> aWeak(xInit);
    // A plain pointer that adds no hold: the object dies at the end of the test although pSource
    // still has its address.
    void* pSource = toEnvironmentPointer(xInit);

    // The result comes back already acquired, so the caller owes one release.
    void* pMapped = aMapping.mapInterface(pSource, getType<frame::XConfigManager>());
    // Queried only to learn the expected address; it is a further hold and must be cleared before
    // the lifetime is checked.
    Reference<frame::XConfigManager> xConfig(xInit, Query);
    EXPECT_EQ(pMapped, static_cast<lang::XInterface*>(xConfig.get()))
        << "the XInterface of the asked interface, as an Any holds it";
    // With both references gone, the mapped pointer is the only thing that can keep the object
    // alive.
    xConfig.clear();
    xInit.clear();
    EXPECT_TRUE(aWeak.get().is()) << "the mapped pointer holds a reference";
    // Gives back the reference taken by mapInterface. It was the last one, so the weak reference
    // turns empty.
    static_cast<lang::XInterface*>(pMapped)->release();
    EXPECT_FALSE(aWeak.get().is());
}

TEST(MappingTest, MapsNothingItCannot)
{
    Reference<lang::XInitialization> xInit(new Recorder);
    void* pSource = toEnvironmentPointer(xInit);
    Mapping aMapping = getMappingByName(u"kelabi5", u"vona", u"");
    // Four ways to get null: an interface the object lacks, a null source, a Mapping made by
    // default, and a type that is no interface.
    EXPECT_EQ(aMapping.mapInterface(pSource, getType<lang::XServiceInfo>()), nullptr);
    EXPECT_EQ(aMapping.mapInterface(nullptr, getType<lang::XInitialization>()), nullptr);
    EXPECT_EQ(Mapping().mapInterface(pSource, getType<lang::XInitialization>()), nullptr);
    EXPECT_EQ(aMapping.mapInterface(pSource, getType<String>()), nullptr);
    EXPECT_FALSE(aMapping.mapTo<lang::XServiceInfo>(pSource).is());
    // mapTo returns a Reference, so no release by hand follows as it did for the raw pointer of
    // mapInterface.
    EXPECT_TRUE(aMapping.mapTo<frame::XConfigManager>(pSource).is());
}

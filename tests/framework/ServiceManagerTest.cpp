// The service manager: registering, creating and loading services and reporting failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/TempTree.hpp"
#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

using namespace com::kel::vona;
namespace fs = std::filesystem;

namespace {

// Runs the service manager from registration to use: the register tool writes a registry naming a
// component library, createServiceManager reads it, and createInstance loads the library on
// request. The fixture registers the test component in a fresh temporary directory before each
// test. Instances are questioned by substituting variables in a text, and loading failures are
// judged by their messages. Built-in services take a shorter way, as functions registered within
// this process.
constexpr char16_t ECHO[] = u"com.kel.vona.test.Echo";

struct Outcome {
    int nExit;
    std::string aOutput;
};

// Goes through the shell, so callers must quote each path in rArguments. Error output is merged
// into the pipe because popen captures standard output only.
Outcome runRegister(const std::string& rArguments)
{
    std::string aCommand
        = std::string("'") + VONA_TEST_BINDIR + "/vona-register' " + rArguments + " 2>&1";
    FILE* pPipe = ::popen(aCommand.c_str(), "r");
    Outcome aRun { -1, {} };
    char aBuffer[512];
    // Reads to the end before pclose, so that the tool can write all it has to say and never finds
    // its pipe closed early.
    while (std::size_t n = std::fread(aBuffer, 1, sizeof aBuffer, pPipe))
        aRun.aOutput.append(aBuffer, n);
    int nStatus = ::pclose(pPipe);
    // A tool ended by a signal has no exit code; -1 keeps it apart from the codes 0, 1 and 2
    // expected below.
    aRun.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return aRun;
}

// Single quotes keep spaces and other special characters from the shell; the path itself must not
// contain one.
std::string shellQuoted(const std::string& rPath) { return "'" + rPath + "'"; }

// An empty or unsuitable instance gives a text that no test expects, so the comparison fails
// instead of the call going through an empty reference.
String substitute(const Reference<lang::XInterface>& xEcho, const String& rText)
{
    Reference<frame::XConfigManager> xConfig(xEcho, Query);
    return xConfig.is() ? xConfig->substituteVariables(rText) : u"(no echo)";
}

// Returns the message so that tests can search it for names. Only loading failures are caught; any
// other exception leaves the helper and fails the test.
template <class F> std::string failureOf(F&& rCall)
{
    try {
        rCall();
    } catch (const loader::CannotActivateFactoryException& rError) {
        return toUtf8(rError.Message);
    }
    return "(no exception)";
}

class ServiceManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        Outcome aRun
            = runRegister(shellQuoted(m_aRegistry) + " " + shellQuoted(VONA_TEST_COMPONENT));
        // A fatal failure here keeps the test body from running against a registry that was never
        // written.
        ASSERT_EQ(aRun.nExit, 0) << aRun.aOutput;
    }

    test::TempTree m_aTree;
    std::string m_aRegistry = m_aTree.path("vona.registry");
};

TEST_F(ServiceManagerTest, CreatesARegisteredServiceByName)
{
    std::string aText = m_aTree.readFile("vona.registry");
    // The entry lies under the implementation's name, with a tab before the value. Without
    // --relative the library's full path is stored.
    EXPECT_NE(aText.find("/com.kel.vona.test.TestComponent/VONA/LOCATION\t"
                  + fs::path(VONA_TEST_COMPONENT).lexically_normal().string()),
        std::string::npos)
        << aText;

    Reference<lang::XMultiServiceFactory> xManager = createServiceManager(m_aRegistry);
    Reference<lang::XInterface> xEcho = xManager->createInstance(ECHO);
    ASSERT_TRUE(xEcho.is());
    EXPECT_EQ(substitute(xEcho, u"$(manager)"), u"yes") << "the component got a service manager";
    // Taken before the second instance is made: the instances must differ while the count stays
    // the same.
    String aFactories = substitute(xEcho, u"$(factories)");
    Reference<lang::XInterface> xSecond = xManager->createInstance(ECHO);
    EXPECT_FALSE(xSecond == xEcho);
    EXPECT_EQ(substitute(xSecond, u"$(factories)"), aFactories) << "the factory is asked once";

    Reference<lang::XInterface> xGreeted
        = xManager->createInstanceWithArguments(ECHO, { Any(String(u"hello")) });
    EXPECT_EQ(substitute(xGreeted, u"$(argument)!"), u"hello!");
    // The component's own exception arrives with its type, not turned into a loading failure.
    EXPECT_THROW(xManager->createInstanceWithArguments(ECHO, { Any(Int32(5)) }),
        lang::IllegalArgumentException)
        << "the instance's own refusal reaches the caller";

    Sequence<String> aNames = xManager->getAvailableServiceNames();
    EXPECT_NE(std::find(aNames.begin(), aNames.end(), String(ECHO)), aNames.end());
    // Broken is listed although creating it fails, as a later test shows: a listed name is no
    // promise that its library can deliver.
    EXPECT_NE(
        std::find(aNames.begin(), aNames.end(), String(u"com.kel.vona.test.Broken")), aNames.end());
}

TEST_F(ServiceManagerTest, RegisteringAgainReplacesTheEntries)
{
    std::string aFirst = m_aTree.readFile("vona.registry");
    ASSERT_EQ(
        runRegister(shellQuoted(m_aRegistry) + " " + shellQuoted(VONA_TEST_COMPONENT)).nExit, 0);
    // Equal to the last byte, so entries are neither doubled nor reordered.
    EXPECT_EQ(m_aTree.readFile("vona.registry"), aFirst);
}

TEST_F(ServiceManagerTest, RelativeLocationsFollowAMovedInstallation)
{
    m_aTree.makeDir("install/lib");
    fs::copy_file(VONA_TEST_COMPONENT, m_aTree.path("install/lib/libtestcomponent.so"));
    Outcome aRun = runRegister("--relative " + shellQuoted(m_aTree.path("install/vona.registry"))
        + " " + shellQuoted(m_aTree.path("install/lib/libtestcomponent.so")));
    ASSERT_EQ(aRun.nExit, 0) << aRun.aOutput;
    // The location is stored relative to the registry's directory:
    // "install/lib/libtestcomponent.so" beside "install/vona.registry" becomes
    // "lib/libtestcomponent.so".
    EXPECT_NE(m_aTree.readFile("install/vona.registry").find("LOCATION\tlib/libtestcomponent.so\n"),
        std::string::npos);
    // Moved after registering, so the old path no longer exists and the library is found only if
    // its location is resolved from where the registry lies now.
    fs::rename(m_aTree.path("install"), m_aTree.path("moved"));
    Reference<lang::XMultiServiceFactory> xManager
        = createServiceManager(m_aTree.path("moved/vona.registry"));
    EXPECT_TRUE(xManager->createInstance(ECHO).is());
}

TEST_F(ServiceManagerTest, LoadingFailuresNameTheLibraryAndTheService)
{
    Reference<lang::XMultiServiceFactory> xManager = createServiceManager(m_aRegistry);
    std::string aNoFactory
        = failureOf([&] { xManager->createInstance(u"com.kel.vona.test.Broken"); });
    EXPECT_NE(aNoFactory.find("com.kel.vona.test.Broken"), std::string::npos) << aNoFactory;
    EXPECT_NE(aNoFactory.find("libtestcomponent"), std::string::npos) << aNoFactory;
    EXPECT_FALSE(xManager->createInstance(u"com.kel.vona.test.Nobody").is())
        << "a service nobody offers is no loading failure";

    // A registry naming a library that is gone and one without the factory entry.
    std::string aVona = std::string(VONA_TEST_LIBDIR) + "/libvona.so";
    // Written by hand, since the tool refuses such libraries. libvona.so is a real library that
    // can be loaded, so its failure comes from the missing entry function.
    m_aTree.writeFile("hand.registry",
        "/test.Gone/VONA/LOCATION\t/nonexistent/libgone.so\n"
        "/test.Gone/VONA/SERVICES/test.GoneService\n"
        "/test.NoEntry/VONA/LOCATION\t"
            + aVona + "\n/test.NoEntry/VONA/SERVICES/test.NoEntryService\n");
    xManager = createServiceManager(m_aTree.path("hand.registry"));
    std::string aGone = failureOf([&] { xManager->createInstance(u"test.GoneService"); });
    EXPECT_NE(aGone.find("/nonexistent/libgone.so"), std::string::npos) << aGone;
    EXPECT_NE(aGone.find("test.GoneService"), std::string::npos) << aGone;
    std::string aNoEntry
        = failureOf([&] { xManager->createInstanceWithArguments(u"test.NoEntryService", {}); });
    EXPECT_NE(aNoEntry.find(aVona), std::string::npos) << aNoEntry;
    EXPECT_NE(aNoEntry.find("createComponentFactory"), std::string::npos) << aNoEntry;
    EXPECT_NE(failureOf([&] { xManager->createInstance(u"test.GoneService"); }), "(no exception)")
        << "a failure is not remembered as success";
}

TEST_F(ServiceManagerTest, ARegistryThatCannotBeReadIsAnError)
{
    EXPECT_THROW(
        createServiceManager(m_aTree.path("missing.registry")), registry::InvalidRegistryException);
    EXPECT_TRUE(createServiceManager("").is()) << "no registry: built-in services only";
}

TEST_F(ServiceManagerTest, RegistrationFailuresAreOneLineAndChangeNothing)
{
    std::string aBefore = m_aTree.readFile("vona.registry");
    std::string aVona = std::string(VONA_TEST_LIBDIR) + "/libvona.so";
    struct Case {
        std::string aLibrary;
        const char* pWhat;
    };
    // One library that does not exist and one that loads but lacks the function that registration
    // calls.
    const Case aCases[]
        = { { m_aTree.path("absent.so"), "absent.so" }, { aVona, "has no writeComponentInfo" } };
    for (const Case& rCase : aCases) {
        // The working component comes first, so the failure strikes when part of the work is done;
        // the file must still keep its old text.
        Outcome aRun = runRegister(shellQuoted(m_aRegistry) + " " + shellQuoted(VONA_TEST_COMPONENT)
            + " " + shellQuoted(rCase.aLibrary));
        EXPECT_EQ(aRun.nExit, 1);
        // Counting newlines holds the tool to a single line of output, which must name the library
        // and the reason.
        EXPECT_EQ(std::count(aRun.aOutput.begin(), aRun.aOutput.end(), '\n'), 1) << aRun.aOutput;
        EXPECT_NE(aRun.aOutput.find(rCase.aLibrary), std::string::npos) << aRun.aOutput;
        EXPECT_NE(aRun.aOutput.find(rCase.pWhat), std::string::npos) << aRun.aOutput;
    }
    EXPECT_EQ(m_aTree.readFile("vona.registry"), aBefore);
    // Wrong usage has its own exit code, apart from the 1 of a failed registration.
    EXPECT_EQ(runRegister(shellQuoted(m_aRegistry)).nExit, 2) << "no library given";
}

// Global because createBuiltin is passed as a plain function pointer and cannot capture a test's
// local variables.
Reference<lang::XMultiServiceFactory> g_xHandle;

// Keeps the manager it is given for the test to examine, and returns that same object as the new
// instance.
Reference<lang::XInterface> createBuiltin(const Reference<lang::XMultiServiceFactory>& xManager)
{
    g_xHandle = xManager;
    return Reference<lang::XInterface>(xManager, Query);
}

TEST_F(ServiceManagerTest, BuiltinServicesNeedNoLibraryAndAHandleOutlivesNothing)
{
    Reference<lang::XMultiServiceFactory> xManager = createServiceManager(m_aRegistry);
    registerBuiltinService(u"test.BuiltinImpl", { u"test.Builtin" }, &createBuiltin);
    ASSERT_TRUE(xManager->createInstance(u"test.Builtin").is()) << "registered after boot";
    ASSERT_TRUE(g_xHandle.is());
    EXPECT_TRUE(g_xHandle->createInstance(ECHO).is()) << "the handle reaches the manager";
    Sequence<String> aNames = g_xHandle->getAvailableServiceNames();
    EXPECT_NE(std::find(aNames.begin(), aNames.end(), String(u"test.Builtin")), aNames.end());

    // A weak reference does not keep the manager alive, so after the clear below it shows whether
    // anything else does.
    WeakReference<lang::XMultiServiceFactory> aManager(xManager);
    xManager.clear();
    EXPECT_FALSE(aManager.get().is()) << "what the manager handed out does not keep it alive";
    // The handle is still a valid object, but the manager behind it is gone, so its calls must
    // throw.
    EXPECT_THROW(g_xHandle->createInstance(ECHO), lang::RuntimeException);
    // Released here, or the global would hold the handle until the program ends.
    g_xHandle.clear();
}

} // namespace

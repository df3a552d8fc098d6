#pragma once

// The base of the provider suites: a private tree, a root over "/" whose
// account is the current user (so that ownership tests mean something), a
// scripted connector, the moving clock of the status refresh rule, and a way
// to run a command on the test's own thread.

#include "component/SuperRootContent.hpp"
#include "content/DesktopContent.hpp"
#include "support/FakeServiceManager.hpp"
#include "support/TempTree.hpp"
#include "support/TestClock.hpp"
#include "support/TestConnector.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace com::kel::vona::test {

class ProviderFixture : public ::testing::Test {
protected:
    // Which service manager the root gets: the fixture's own table of fakes,
    // or the framework's, with its real services (the data pump among them).
    enum class Services { Fakes, Framework };

    explicit ProviderFixture(Services eServices)
    {
        hierarchy::DesktopContent::setTimeSource(&testNow);
        struct stat aRootStat { };
        ::stat("/", &aRootStat);
        m_xRoot = new hierarchy::SuperRootContent(eServices == Services::Framework
                ? createServiceManager(std::string())
                : Reference<lang::XMultiServiceFactory>(m_xServices.get()),
            aRootStat);
        initializeAccount();
    }
    ~ProviderFixture() override { hierarchy::DesktopContent::setTimeSource(nullptr); }

    static String u16(const std::string& rText) { return fromUtf8(rText); }

    hierarchy::DesktopContent::ContentEntry create(const std::string& rPath)
    {
        return hierarchy::DesktopContent::createDesktopContent(u16(rPath), m_xConnector.get());
    }

    // Runs a command on the content on this thread; the task for its state.
    Reference<ucb::XCommandTask> run(hierarchy::DesktopContent* pContent, Int32 nHandle,
        const Any& rArgument = {}, const Reference<ucb::XContentTaskEnvironment>& xEnvironment = {},
        const Reference<ucb::XResultAcceptor>& xAcceptor = {})
    {
        ucb::Command aCommand;
        aCommand.Handle = nHandle;
        aCommand.Argument = rArgument;
        Reference<ucb::XCommandTask> xTask
            = pContent->createCommandTask(aCommand, xAcceptor, xEnvironment);
        xTask->execute();
        return xTask;
    }

    TempTree m_aTree;
    Reference<TestConnector> m_xConnector = new TestConnector;
    Reference<FakeServiceManager> m_xServices = new FakeServiceManager;
    Reference<hierarchy::SuperRootContent> m_xRoot;

private:
    void initializeAccount()
    {
        struct passwd* pAccount = ::getpwuid(::geteuid());
        ASSERT_NE(pAccount, nullptr);
        hierarchy::UnxDesktopEnvironment aEnvironment;
        aEnvironment.user = u16(pAccount->pw_name);
        aEnvironment.encoding = 76;
        m_xRoot->initialize({ Any(aEnvironment) });
    }
};

} // namespace com::kel::vona::test

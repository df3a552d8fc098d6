/*
 * ContentTest gives each test a fresh tree, connector, service table and root, and points
 * DesktopContent at a clock that stands still until the test changes g_nNow. Contents come from
 * create() or plain(), and run() takes a command through createCommandTask and execute on the
 * calling thread. ContentEvents keeps what listeners hear and ScriptedEnvironment answers a task's
 * questions from a list. FakeBroker and FakeTrashCan come into play only when a test offers the
 * broker in m_xServices.
 */
#pragma once

// What the content suites share: a private tree, a root for the vocabulary, a
// scripted connector, a clock the test moves, a plain content of the base
// kind, and recorders for the listeners and the task side.

#include "component/SuperRootContent.hpp"
#include "content/DesktopContent.hpp"
#include "support/TempTree.hpp"
#include "support/TestConnector.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <pwd.h>
#include <vector>

namespace com::kel::vona::test {

using hierarchy::DesktopContent;
using hierarchy::DesktopEntry;
using hierarchy::SuperRootContent;

// A content of no particular kind: what the base does, and nothing else.
class PlainContent : public DesktopContent {
public:
    PlainContent(const String& rPath, const Reference<hierarchy::XUnxDesktopConnector>& xConnector,
        const struct stat& rStat)
        : DesktopContent(rPath, xConnector, rStat)
    {
        initStatics();
    }

    // Both lists come by reference from SuperRootContent under the name "base", so the content
    // owns neither. ContentTest makes its root in the constructor, before a test body can make a
    // PlainContent.
    const Sequence<ucb::CommandInfo>& getCommandList() const override
    {
        return SuperRootContent::getStaticCommandInfoList("base");
    }
    const Sequence<beans::Property>& getPropertyList() const override
    {
        return SuperRootContent::getStaticPropertyList("base");
    }
    // Refuses every name, so no child can be created through a plain content.
    bool createAsChild(const String&) override { return false; }

    using DesktopContent::m_aStat;
};

// Creates the services it was given, by name; others are not there.
class ServiceTable : public WeakObject, public lang::XMultiServiceFactory {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<lang::XMultiServiceFactory*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // Works after the root is made too: ContentTest hands this table over empty, and an offer
    // counts from the next createInstance on.
    void offer(const String& rName, const Reference<lang::XInterface>& xService)
    {
        Guard aGuard(m_aMutex);
        m_aServices[rName] = xService;
    }
    Reference<lang::XInterface> createInstance(const String& rName) override
    {
        Guard aGuard(m_aMutex);
        auto aFound = m_aServices.find(rName);
        return aFound == m_aServices.end() ? Reference<lang::XInterface>() : aFound->second;
    }
    Reference<lang::XInterface> createInstanceWithArguments(
        const String& rName, const Sequence<Any>&) override
    {
        return createInstance(rName);
    }
    Sequence<String> getAvailableServiceNames() override { return {}; }

private:
    Mutex m_aMutex;
    std::map<String, Reference<lang::XInterface>> m_aServices;
};

// Collects content events. Source and content are kept as identities only:
// a counted reference would keep the content alive through its own listener.
class ContentEvents : public WeakObject, public ucb::XContentEventListener {
public:
    // The two pointers are for comparing only. They do not keep their objects alive, so they may
    // dangle by the time a test looks, and must not be dereferenced. Id is counted and stays
    // usable.
    struct Seen {
        Int32 Action;
        lang::XInterface* pSource;
        lang::XInterface* pContent;
        Reference<ucb::XContentIdentifier> Id;
    };

    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        Guard aGuard(m_aMutex);
        m_aEvents.push_back(
            { rEvent.Action, identityOf(rEvent.Source), identityOf(rEvent.Content), rEvent.Id });
    }
    void disposing(const lang::EventObject&) override { }
    std::vector<Seen> events() const
    {
        Guard aGuard(m_aMutex);
        return m_aEvents;
    }
    std::vector<Int32> actions() const
    {
        std::vector<Int32> aActions;
        // events() returns a copy, so the lock is already released while the loop runs.
        for (const auto& rEvent : events())
            aActions.push_back(rEvent.Action);
        return aActions;
    }

private:
    mutable Mutex m_aMutex;
    std::vector<Seen> m_aEvents;
};

// Answers every interaction with the next scripted flag (abort once the
// script has run out) and keeps the error codes asked about.
class ScriptedEnvironment : public WeakObject,
                            public ucb::XContentTaskEnvironment,
                            public task::XInteractionHandler {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTaskEnvironment*>(this),
            static_cast<task::XInteractionHandler*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    // With no client the task's status changes are reported to nobody; a test reads the state from
    // the task that run() returns.
    Reference<ucb::XContentTaskClient> getClient() override { return {}; }
    // The environment is its own handler, so passing this one object to run() is enough to script
    // the answers.
    Reference<task::XInteractionHandler> getInteractionHandler() override { return this; }
    void handle(const Reference<task::XInteractionRequest>& xRequest) override
    {
        m_aCodes.push_back(xRequest->getRequest().get<ucb::InteractiveIOException>().Code);
        // Runs after the code is kept and before the answer is read, so it can remove the cause of
        // the error before a retry, or still change m_aAnswers for this very question.
        if (m_aBeforeAnswer)
            m_aBeforeAnswer();
        // With m_aAnswers { 2, 0 } the first question is retried and the second aborted. The list
        // is then empty, so the third and later ones abort too, which keeps a task that asks again
        // from retrying forever.
        bool bRetry = !m_aAnswers.empty() && m_aAnswers.front() == 2;
        if (!m_aAnswers.empty())
            m_aAnswers.erase(m_aAnswers.begin());
        for (const auto& xContinuation : xRequest->getContinuations()) {
            bool bIsRetry = Reference<task::XInteractionRetry>(xContinuation, Query).is();
            bool bIsAbort = Reference<task::XInteractionAbort>(xContinuation, Query).is();
            // Selects only a continuation of the wanted kind; if the request offers none, nothing
            // is selected.
            if ((bRetry && bIsRetry) || (!bRetry && bIsAbort))
                xContinuation->select();
        }
    }

    std::vector<Int32> m_aAnswers; // 2 retry, anything else abort
    std::function<void()> m_aBeforeAnswer;
    // Only the codes are kept: a request's context is the task, which holds this environment.
    std::vector<ucb::IOErrorCode> m_aCodes;
    std::vector<ucb::IOErrorCode> codes() const { return m_aCodes; }
};

// The moving clock of the status refresh rule.
inline std::atomic<std::time_t> g_nNow { 1000000 };
// The fixture does not reset g_nNow, so a time moved by one test is still there for the next in
// the same process. Tests should add to the current value instead of counting on 1000000.
inline std::time_t testNow() { return g_nNow.load(); }

inline struct stat lstatOf(const std::string& rPath)
{
    struct stat aStat { };
    // lstat describes a symbolic link itself, not its target. EXPECT_EQ is used because the ASSERT
    // macros return without a value, which a function returning a struct cannot do; on failure the
    // zeroed struct is returned.
    EXPECT_EQ(::lstat(rPath.c_str(), &aStat), 0) << rPath;
    return aStat;
}

class ContentTest : public ::testing::Test {
protected:
    ContentTest()
    {
        // Set before the root is created, so that no content of the test starts on another clock.
        DesktopContent::setTimeSource(&testNow);
        struct stat aRootStat { };
        ::stat("/", &aRootStat);
        m_xRoot = new SuperRootContent(m_xServices.get(), aRootStat);
        // A function of its own because ASSERT_NE needs a void function and cannot be used in a
        // constructor.
        initializeAccount();
    }
    // The time source is static, so without this it would stay in force for other suites in the
    // same process.
    ~ContentTest() override { DesktopContent::setTimeSource(nullptr); }

    static String u16(const std::string& rText) { return fromUtf8(rText); }

    // The root's account is the current user, so that ownership tests mean something.
    void initializeAccount()
    {
        // The effective user is the one who owns the files the test creates. The result lies in
        // static storage that a later getpwuid call may overwrite, so the name is copied out at
        // once. An id without an account entry gives null.
        struct passwd* pAccount = ::getpwuid(::geteuid());
        ASSERT_NE(pAccount, nullptr);
        hierarchy::UnxDesktopEnvironment aEnvironment;
        aEnvironment.user = u16(pAccount->pw_name);
        aEnvironment.encoding = 76;
        m_xRoot->initialize({ Any(aEnvironment) });
    }

    DesktopContent::ContentEntry create(const std::string& rPath)
    {
        return DesktopContent::createDesktopContent(u16(rPath), m_xConnector.get());
    }

    Reference<PlainContent> plain(const std::string& rPath)
    {
        // The path must exist by now. The status is a snapshot: later changes on disk do not reach
        // the struct passed here, and the public m_aStat lets a test look at or alter what the
        // content holds.
        return new PlainContent(u16(rPath), m_xConnector.get(), lstatOf(rPath));
    }

    // Runs a command on the content on this thread; the task for its state.
    Reference<ucb::XCommandTask> run(DesktopContent* pContent, Int32 nHandle,
        const Any& rArgument = {}, const Reference<ucb::XContentTaskEnvironment>& xEnvironment = {})
    {
        ucb::Command aCommand;
        // The command is given by its handle alone; the name stays unset.
        aCommand.Handle = nHandle;
        aCommand.Argument = rArgument;
        Reference<ucb::XCommandTask> xTask
            = pContent->createCommandTask(aCommand, {}, xEnvironment);
        // execute, unlike start, does the work on this thread, so it is over when run() returns
        // and the status can be checked without waiting.
        xTask->execute();
        return xTask;
    }

    // Members are destroyed in reverse order, so the root, the services and the connector are
    // released before the tree goes.
    TempTree m_aTree;
    Reference<TestConnector> m_xConnector = new TestConnector;
    Reference<ServiceTable> m_xServices = new ServiceTable;
    Reference<SuperRootContent> m_xRoot;
};

} // namespace com::kel::vona::test

namespace com::kel::vona::test {

// The trash can content of the broker: remembers what it was told.
class FakeTrashCan : public WeakObject, public ucb::XContent, public ucb::XTrashCan {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(
            rType, static_cast<ucb::XContent*>(this), static_cast<ucb::XTrashCan*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    Reference<ucb::XContentIdentifier> getIdentifier() override { return {}; }
    String getContentType() override { return {}; }
    void addContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void removeContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void trashContent(const Reference<ucb::XPropertyTaskProcessor>& xProperties,
        const Reference<ucb::XContentIdentifier>& xIdentifier) override
    {
        // Holds a counted reference to the processor, which keeps the trashed content alive as
        // long as this record, but only the text of the identifier.
        m_aTrashed.emplace_back(xProperties, xIdentifier->getContentIdentifier());
    }
    Sequence<ucb::TrashedContent> getTrashedContents() override { return {}; }
    std::vector<std::pair<Reference<ucb::XPropertyTaskProcessor>, String>> m_aTrashed;
};

// The content broker as the base uses it: the trash can behind its
// identifier, and a matcher whose verdict the test sets.
class FakeBroker : public WeakObject,
                   public ucb::XContentProvider,
                   public ucb::XSearchCriteriaMatcherFactory,
                   public ucb::XSearchCriteriaMatcher {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentProvider*>(this),
            static_cast<ucb::XSearchCriteriaMatcherFactory*>(this),
            static_cast<ucb::XSearchCriteriaMatcher*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    Reference<ucb::XContent> queryContent(
        const Reference<ucb::XContentIdentifier>& xIdentifier) override
    {
        // Every identifier leads to the same trash can, so this list is how a test checks which
        // one was asked for.
        m_aQueried.push_back(xIdentifier->getContentIdentifier());
        return m_xTrashCan.get();
    }
    Int32 compareContentIds(const Reference<ucb::XContentIdentifier>&,
        const Reference<ucb::XContentIdentifier>&) override
    {
        return 0;
    }
    Reference<ucb::XSearchCriteriaMatcher> createSearchCriteriaMatcher(
        const Sequence<plixo::SearchCriterium>& rCriteria) override
    {
        // Keeps only the criteria of the latest call.
        m_aCriteria = rCriteria;
        // The broker is its own matcher: each matcher handed out shares m_bMatch, so changing the
        // verdict also affects those already given out.
        return this;
    }
    bool matches(const Reference<ucb::XPropertyTaskProcessor>& xContent,
        const Reference<ucb::XContentTaskEnvironment>& xEnvironment) override
    {
        // Both lists grow by one per call, so the same index in m_aAsked and m_aEnvironments
        // belongs to the same question.
        m_aAsked.push_back(xContent);
        m_aEnvironments.push_back(xEnvironment);
        return m_bMatch;
    }

    Reference<FakeTrashCan> m_xTrashCan = new FakeTrashCan;
    std::vector<String> m_aQueried;
    Sequence<plixo::SearchCriterium> m_aCriteria;
    std::vector<Reference<ucb::XPropertyTaskProcessor>> m_aAsked;
    std::vector<Reference<ucb::XContentTaskEnvironment>> m_aEnvironments;
    // One verdict for all contents, whatever the criteria say; a test that wants different answers
    // has to change it between calls.
    bool m_bMatch = true;
};

// ContentTest does not offer a broker itself: a test offers its FakeBroker in m_xServices under
// this name, and without that createInstance returns a null Reference.
inline constexpr char16_t aBrokerName[] = u"com.kel.vona.ucb.UniversalContentBroker";

} // namespace com::kel::vona::test

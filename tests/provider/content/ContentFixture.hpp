/*
 * Lets tests run the real DesktopContent code on files while the services around it are played by
 * fakes. ContentTest::plain() builds a PlainContent from a path, the fixture's connector and the
 * file's present status. FakeBroker answers each query with its FakeTrashCan and each request for
 * a matcher with itself. Both write down what they are asked in public members, which a test reads
 * afterwards; the verdict and the trash callback it sets beforehand. ContentEvents gathers events
 * under a mutex and hands out copies.
 */
#pragma once

#include <functional>

// What the content suites share besides the provider fixture: a plain
// content of the base kind, a recorder of event identities, and the broker
// with its trash can.

#include "component/SuperRootContent.hpp"
#include "content/DesktopContent.hpp"
#include "support/ProviderFixture.hpp"
#include "support/ScriptedEnvironment.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace com::kel::vona::test {

using hierarchy::DesktopContent;
using hierarchy::DesktopEntry;
using hierarchy::SuperRootContent;

// A content of no particular kind: what the base does, and nothing else.
class PlainContent : public DesktopContent {
public:
    // askFirstTexts() runs while the base's arguments are being built, before any member exists.
    // That is why it is handed path, connector and status instead of reading them from the object.
    PlainContent(const String& rPath, const Reference<hierarchy::XUnxDesktopConnector>& xConnector,
        const struct stat& rStat)
        : DesktopContent(hierarchy::SharedPath(rPath), xConnector, rStat,
            askFirstTexts(hierarchy::SharedPath(rPath), xConnector, rStat))
    {
        // Entering the registry comes last, when the content is complete and may be found by
        // others. A content with an empty path stays out of it.
        initStatics();
        if (!rPath.empty())
            enterIntoRegistry();
    }

    const Sequence<ucb::CommandInfo>& getCommandList() const override
    {
        // Returned by reference, as is the property list below: both are the root's own lists for
        // the name "base", not copies made for this content.
        return SuperRootContent::getStaticCommandInfoList("base");
    }
    const Sequence<beans::Property>& getPropertyList() const override
    {
        return SuperRootContent::getStaticPropertyList("base");
    }
    bool createAsChild(const String&) override { return false; }

    using DesktopContent::m_aStat;
};

// Collects content events. Source and content are kept as identities only:
// a counted reference would keep the content alive through its own listener.
class ContentEvents : public WeakObject, public ucb::XContentEventListener {
public:
    // The two raw pointers are for comparing only. The object behind them may be gone by the time
    // a test looks, so they must not be dereferenced; Id is counted and stays valid.
    struct Seen {
        Int32 Action;
        lang::XInterface* pSource;
        lang::XInterface* pContent;
        Reference<ucb::XContentIdentifier> Id;
    };

    // Each interface brings counting methods of its own. Sending them all to WeakObject gives the
    // object a single count, whichever interface a reference holds.
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        // An answer without a value means that neither interface was asked for, and WeakObject
        // then gets its turn.
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        // Events may arrive on another thread than the one that reads them.
        Guard aGuard(m_aMutex);
        m_aEvents.push_back(
            { rEvent.Action, identityOf(rEvent.Source), identityOf(rEvent.Content), rEvent.Id });
    }
    void disposing(const lang::EventObject&) override { }
    // Gives a copy, so the caller can go through it without the lock while further events come in.
    std::vector<Seen> events() const
    {
        Guard aGuard(m_aMutex);
        return m_aEvents;
    }
    std::vector<Int32> actions() const
    {
        // events() takes the lock and releases it again; the loop runs over its copy, which lives
        // until the loop ends.
        std::vector<Int32> aActions;
        for (const auto& rEvent : events())
            aActions.push_back(rEvent.Action);
        return aActions;
    }

private:
    mutable Mutex m_aMutex;
    std::vector<Seen> m_aEvents;
};

class ContentTest : public ProviderFixture {
protected:
    ContentTest()
        : ProviderFixture(Services::Fakes)
    {
    }

    // Makes a new content at each call, with the status the file has at that moment. PlainContent
    // makes m_aStat public, so a test can compare it with later changes on disk.
    Reference<PlainContent> plain(const std::string& rPath)
    {
        return new PlainContent(u16(rPath), m_xConnector.get(), lstatOf(rPath));
    }
};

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
    // The trash can has no identifier to give, so a caller gets a null reference here.
    Reference<ucb::XContentIdentifier> getIdentifier() override { return {}; }
    String getContentType() override { return {}; }
    // Listeners are not kept: this content never sends an event.
    void addContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void removeContentEventListener(const Reference<ucb::XContentEventListener>&) override { }
    void trashContent(const Reference<ucb::XPropertyTaskProcessor>& xProperties,
        const Reference<ucb::XContentIdentifier>& xIdentifier) override
    {
        // Recorded before the callback runs, so the callback already finds the item in m_aTrashed,
        // and the entry remains if it throws. The stored reference keeps the trashed content alive
        // as long as the entry. The identifier must not be null.
        m_aTrashed.emplace_back(xProperties, xIdentifier->getContentIdentifier());
        if (m_aOnTrashed)
            m_aOnTrashed();
    }
    // Stays empty even after trashContent(); what was trashed is read from m_aTrashed.
    Sequence<ucb::TrashedContent> getTrashedContents() override { return {}; }
    Sequence<ucb::TrashedContent> findTrashedContent(const String&) override { return {}; }
    Sequence<ucb::PurgedContent> purgeTrashedContents(
        const Sequence<String>&, Int32, const Reference<task::XProgressHandler>&) override
    {
        return {};
    }
    std::vector<std::pair<Reference<ucb::XPropertyTaskProcessor>, String>> m_aTrashed;
    // Runs when told of an item: after a copy into the trash, before the original goes.
    std::function<void()> m_aOnTrashed;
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
        // Whatever the identifier, the answer is the trash can. A test learns from m_aQueried
        // which ones were asked for, in order.
        m_aQueried.push_back(xIdentifier->getContentIdentifier());
        return m_xTrashCan.get();
    }
    Int32 compareContentIds(const Reference<ucb::XContentIdentifier>&,
        const Reference<ucb::XContentIdentifier>&) override
    {
        // The same for any pair, so the result tells nothing about the identifiers.
        return 0;
    }
    Reference<ucb::XSearchCriteriaMatcher> createSearchCriteriaMatcher(
        const Sequence<plixo::SearchCriterium>& rCriteria) override
    {
        // Only the criteria of the latest call are kept, while m_aAsked goes on growing across all
        // calls.
        m_aCriteria = rCriteria;
        return this;
    }
    bool matches(const Reference<ucb::XPropertyTaskProcessor>& xContent,
        const Reference<ucb::XContentTaskEnvironment>& xEnvironment) override
    {
        // Both lists grow together: m_aEnvironments[i] is the environment that came with
        // m_aAsked[i]. The criteria play no part in the verdict.
        m_aAsked.push_back(xContent);
        m_aEnvironments.push_back(xEnvironment);
        return m_bMatch;
    }

    Reference<FakeTrashCan> m_xTrashCan = new FakeTrashCan;
    std::vector<String> m_aQueried;
    Sequence<plixo::SearchCriterium> m_aCriteria;
    std::vector<Reference<ucb::XPropertyTaskProcessor>> m_aAsked;
    std::vector<Reference<ucb::XContentTaskEnvironment>> m_aEnvironments;
    // Each content matches until a test sets this to false.
    bool m_bMatch = true;
};

inline constexpr char16_t aBrokerName[] = u"com.kel.vona.ucb.UniversalContentBroker";

} // namespace com::kel::vona::test

// Delivery of content events and the splitting of property change batches.
#include "provider/content/ContentFixture.hpp"
#include "support/PropertyChangeRecorder.hpp"

namespace com::kel::vona::test {
namespace {

// Fires content events and property change batches by hand on a content made for a file in the
// temp tree, and compares what recording listeners received. Nothing here waits, so delivery must
// be finished when broadcastContentEvent or firePropertiesChangeEvent returns. Listener types
// local to a test override the callback to mark the order or to call back into the content, and
// leave the recording to their base class.
class EventsTest : public ContentTest { };

beans::PropertyChangeEvent change(const String& rName)
{
    beans::PropertyChangeEvent aEvent;
    aEvent.PropertyName = rName;
    aEvent.PropertyHandle = SuperRootContent::mapProperty(rName);
    return aEvent;
}

TEST_F(EventsTest, BroadcastSetsTheSourceAndReachesEveryListenerInOrder)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    ucb::ContentEvent aEvent;
    // The broadcast fills in Source on the caller's own event, so the check below reads aEvent
    // itself.
    xContent->broadcastContentEvent(aEvent);
    EXPECT_TRUE(aEvent.Source == Reference<ucb::XContent>(xContent.get()))
        << "set without listeners too";

    std::vector<int> aOrder;
    struct Listener : ContentEvents {
        Listener(std::vector<int>& rOrder, int nId)
            : m_rOrder(rOrder)
            , m_nId(nId)
        {
        }
        void contentEvent(const ucb::ContentEvent& rEvent) override
        {
            m_rOrder.push_back(m_nId);
            ContentEvents::contentEvent(rEvent);
        }
        std::vector<int>& m_rOrder;
        int m_nId;
    };
    Reference<Listener> xFirst = new Listener(aOrder, 1);
    Reference<Listener> xSecond = new Listener(aOrder, 2);
    xContent->addContentEventListener(xFirst.get());
    xContent->addContentEventListener(xSecond.get());
    Reference<ContentEvents> xOther = new ContentEvents;
    // aEvent still carries the Source from the first broadcast; the source passed here must
    // replace it.
    xContent->broadcastContentEvent(aEvent, Reference<lang::XInterface>(xOther, Query).get());
    EXPECT_EQ(aOrder, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(xFirst->events().at(0).pSource, identityOf(xOther));
}

TEST_F(EventsTest, AListenerAddedDuringDeliveryWaitsForTheNextOne)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    Reference<ContentEvents> xLate = new ContentEvents;
    struct Adder : ContentEvents {
        std::function<void()> m_aAction;
        void contentEvent(const ucb::ContentEvent& rEvent) override
        {
            m_aAction();
            ContentEvents::contentEvent(rEvent);
        }
    };
    Reference<Adder> xAdder = new Adder;
    xAdder->m_aAction = [&] { xContent->addContentEventListener(xLate.get()); };
    xContent->addContentEventListener(xAdder.get());
    ucb::ContentEvent aEvent;
    xContent->broadcastContentEvent(aEvent);
    EXPECT_TRUE(xLate->events().empty());
    // The adder registers xLate a second time during this round, but only the registration from
    // the first round counts in it, hence one event and not two.
    xContent->broadcastContentEvent(aEvent);
    EXPECT_EQ(xLate->events().size(), 1u);
}

TEST_F(EventsTest, BatchesAreSplitByTheNamesEachListenerGave)
{
    using Names = std::vector<String>;
    // A batch is passed on whole when it holds every registered name; otherwise it is cut down to
    // them, in the batch's order. In the third row IsFolder is missing from the batch, so
    // DateModified is dropped and IsHidden still comes before Title.
    struct Case {
        Names aRegistered;
        Names aBatch;
        Names aReceived;
    } const aCases[] = {
        { { u"Title" }, { u"Title", u"DateModified" },
            { u"Title", u"DateModified" } }, // all named ones there: whole
        { { u"Title" }, { u"DateModified" }, {} }, // none there: an empty batch
        { { u"Title", u"IsHidden", u"IsFolder" }, { u"IsHidden", u"DateModified", u"Title" },
            { u"IsHidden", u"Title" } },
        { {}, { u"IsHidden", u"DateModified" },
            { u"IsHidden", u"DateModified" } }, // no names: everything
        { { u"Title", u"Title", u"IsFolder" }, { u"Title" },
            { u"Title", u"Title" } }, // named twice counts twice
    };
    for (const Case& rCase : aCases) {
        Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
        Reference<PropertyChangeRecorder> xBatches = new PropertyChangeRecorder;
        Sequence<String> aNames;
        for (const String& rName : rCase.aRegistered)
            aNames.push_back(rName);
        xContent->addPropertiesChangeListener(aNames, xBatches.get());
        Sequence<beans::PropertyChangeEvent> aBatch;
        for (const String& rName : rCase.aBatch)
            aBatch.push_back(change(rName));
        xContent->firePropertiesChangeEvent(aBatch);
        // One call is expected even where nothing matches: the second row records an empty batch,
        // not silence. The assertion also guards the index on the next line.
        ASSERT_EQ(xBatches->names().size(), 1u);
        EXPECT_EQ(xBatches->names()[0], rCase.aReceived) << toAscii(rCase.aBatch.front());
    }
}

TEST_F(EventsTest, AListenerMayCallBackIntoTheContentWhileBeingTold)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    struct Remover : PropertyChangeRecorder {
        std::function<void()> m_aAction;
        void propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents) override
        {
            PropertyChangeRecorder::propertiesChange(rEvents);
            m_aAction();
        }
    };
    Reference<Remover> xRemover = new Remover;
    // The empty name list is the one used to register. The removal runs while the content is still
    // inside its delivery call, so a content that held a non-recursive lock there would hang.
    xRemover->m_aAction = [&] { xContent->removePropertiesChangeListener({}, xRemover.get()); };
    xContent->addPropertiesChangeListener({}, xRemover.get());
    xContent->firePropertiesChangeEvent({ change(u"Title") });
    // Finds no listener any more, so the count stays at the one batch from the first call.
    xContent->firePropertiesChangeEvent({ change(u"Title") });
    EXPECT_EQ(xRemover->names().size(), 1u);
}

} // namespace
} // namespace com::kel::vona::test

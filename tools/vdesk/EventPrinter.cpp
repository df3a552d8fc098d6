// Prints content events and property change events as they arrive.
#include "EventPrinter.hpp"

#include "Text.hpp"
#include "Values.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

const char* actionName(Int32 nAction)
{
    switch (nAction) {
    case ucb::ContentAction::INSERTED:
        return "inserted";
    case ucb::ContentAction::REMOVED:
        return "removed";
    case ucb::ContentAction::DELETED:
        return "deleted";
    case ucb::ContentAction::EXCHANGED:
        return "exchanged";
    case ucb::ContentAction::SEARCH_MATCHED:
        return "match";
    default:
        return "other";
    }
}

} // namespace

String urlOf(const Reference<lang::XInterface>& xObject)
{
    Reference<ucb::XContentIdentifier> xId(xObject, Query);
    if (!xId.is()) {
        Reference<ucb::XContent> xContent(xObject, Query);
        if (xContent.is())
            xId = xContent->getIdentifier();
    }
    return xId.is() ? xId->getContentIdentifier() : String();
}

EventPrinter::EventPrinter(Output& rOutput)
    : m_rOutput(rOutput)
{
}

Any EventPrinter::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
        static_cast<beans::XPropertiesChangeListener*>(this),
        static_cast<lang::XEventListener*>(static_cast<ucb::XContentEventListener*>(this)));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void EventPrinter::contentEvent(const ucb::ContentEvent& rEvent)
{
    if (rEvent.Action == ucb::ContentAction::SEARCH_MATCHED)
        ++m_nMatches;
    String aContent = urlOf(Reference<lang::XInterface>(rEvent.Content, Query));
    String aId = urlOf(Reference<lang::XInterface>(rEvent.Id, Query));
    String aSource = urlOf(rEvent.Source);
    if (m_rOutput.json()) {
        m_rOutput.record(JsonRecord("event")
                             .raw("action", jsonString(std::string(actionName(rEvent.Action))))
                             .textOrNull("source", aSource)
                             .textOrNull("content", aContent)
                             .textOrNull("id", aId));
    } else if (rEvent.Action == ucb::ContentAction::SEARCH_MATCHED) {
        m_rOutput.line(toLocal(aContent));
    } else if (rEvent.Action == ucb::ContentAction::EXCHANGED && !aId.empty() && aId != aContent) {
        // An exchange that names the identifier from before is a new path.
        m_rOutput.line("renamed " + toLocal(aId) + " -> " + toLocal(aContent));
    } else {
        m_rOutput.line(std::string(actionName(rEvent.Action)) + " " + toLocal(aContent)
            + (aId.empty() || aId == aContent ? "" : " (" + toLocal(aId) + ")"));
    }
}

void EventPrinter::propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents)
{
    for (const auto& rEvent : rEvents) {
        String aUrl = urlOf(rEvent.Source);
        if (m_rOutput.json()) {
            m_rOutput.record(JsonRecord("change")
                                 .textOrNull("url", aUrl)
                                 .text("name", rEvent.PropertyName)
                                 .raw("old", jsonValue(rEvent.OldValue))
                                 .raw("new", jsonValue(rEvent.NewValue)));
        } else {
            m_rOutput.line("changed " + toLocal(aUrl) + " " + toLocal(rEvent.PropertyName) + ": "
                + textValue(rEvent.OldValue) + " -> " + textValue(rEvent.NewValue));
        }
    }
}

void EventPrinter::disposing(const lang::EventObject&) { }

} // namespace vdesk

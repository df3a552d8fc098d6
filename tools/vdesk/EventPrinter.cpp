// Prints content events and property change events as they arrive.
#include "EventPrinter.hpp"

#include "Text.hpp"
#include "Values.hpp"
#include <vona/Path.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// The word shown for an action in JSON records and in most plain lines. A plain search match is
// printed as its URL alone, so "match" shows up only in JSON. Actions without a case here come out
// as "other", so the result is never null.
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

// Gives finished JSON, so callers add it with raw(): a quoted URL, or a bare null when there is no
// identifier.
std::string urlOrNull(const String& rIdentifier)
{
    return rIdentifier.empty() ? "null" : jsonString(shownUrl(rIdentifier));
}

// The same written into the record: the events of a folder's children share
// the shown form of their folder's part.
JsonRecord& urlOrNull(JsonRecord& rRecord, const char* pName, const String& rIdentifier)
{
    return rIdentifier.empty() ? rRecord.raw(pName, "null") : rRecord.url(pName, rIdentifier);
}

} // namespace

String urlOf(const Reference<lang::XInterface>& xObject)
{
    // An object that is no identifier is tried as a content; the Reference<XContent> argument
    // selects the other overload, so this does not call itself.
    Reference<ucb::XContentIdentifier> xId(xObject, Query);
    if (!xId.is())
        return urlOf(Reference<ucb::XContent>(xObject, Query));
    return xId->getContentIdentifier();
}

String urlOf(const Reference<ucb::XContent>& xContent)
{
    Reference<ucb::XContentIdentifier> xId;
    if (xContent.is())
        xId = xContent->getIdentifier();
    return xId.is() ? xId->getContentIdentifier() : String();
}

EventPrinter::EventPrinter(Output& rOutput)
    : m_rOutput(rOutput)
{
}

Any EventPrinter::queryInterface(const Type& rType)
{
    // The plain event listener is reached through the content listener, which fixes the one base
    // path handed out for it.
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
        static_cast<beans::XPropertiesChangeListener*>(this),
        static_cast<lang::XEventListener*>(static_cast<ucb::XContentEventListener*>(this)));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void EventPrinter::contentEvent(const ucb::ContentEvent& rEvent)
{
    String aContent = urlOf(Reference<lang::XInterface>(rEvent.Content, Query));
    // Followed links and bookmarks can lead to one content more than once.
    if (rEvent.Action == ucb::ContentAction::SEARCH_MATCHED) {
        std::lock_guard aGuard(m_aMutex);
        if (!m_aMatched.insert(aContent).second)
            return;
    }
    // Each name asked costs calls into the content: a match in text shows its
    // content alone, and only a record shows the source.
    if (!m_rOutput.json() && rEvent.Action == ucb::ContentAction::SEARCH_MATCHED) {
        m_rOutput.line(
            m_bPaths ? toLocal(identifierPath(aContent).value_or(aContent)) : shownUrl(aContent));
        return;
    }
    String aId = urlOf(Reference<lang::XInterface>(rEvent.Id, Query));
    if (m_rOutput.json()) {
        // A folder's events name it as their source and as their identifier.
        const String aSource = urlOf(rEvent.Source);
        const std::string aSourceJson = urlOrNull(aSource);
        JsonRecord aRecord("event");
        aRecord.raw("action", jsonString(std::string(actionName(rEvent.Action))))
            .raw("source", aSourceJson);
        urlOrNull(aRecord, "content", aContent)
            .raw("id", aId == aSource ? aSourceJson : urlOrNull(aId));
        m_rOutput.record(aRecord);
    } else if (rEvent.Action == ucb::ContentAction::EXCHANGED && !aId.empty() && aId != aContent) {
        // An exchange that names the identifier from before is a new path.
        m_rOutput.line("renamed " + shownUrl(aId) + " -> " + shownUrl(aContent));
    } else {
        m_rOutput.line(std::string(actionName(rEvent.Action)) + " " + shownUrl(aContent)
            + (aId.empty() || aId == aContent ? "" : " (" + shownUrl(aId) + ")"));
    }
}

void EventPrinter::propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents)
{
    for (const auto& rEvent : rEvents) {
        String aUrl = urlOf(rEvent.Source);
        if (m_rOutput.json()) {
            JsonRecord aRecord("change");
            urlOrNull(aRecord, "url", aUrl)
                .text("name", rEvent.PropertyName)
                .raw("old", jsonValue(rEvent.OldValue))
                .raw("new", jsonValue(rEvent.NewValue));
            m_rOutput.record(aRecord);
        } else {
            m_rOutput.line("changed " + shownUrl(aUrl) + " "
                + shownName(toLocal(rEvent.PropertyName)) + ": " + textValue(rEvent.OldValue)
                + " -> " + textValue(rEvent.NewValue));
        }
    }
}

// Nothing to let go of: only URLs are kept, no references to the sources.
void EventPrinter::disposing(const lang::EventObject&) { }

} // namespace vdesk

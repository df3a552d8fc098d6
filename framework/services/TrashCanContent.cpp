// The trash can content: records trashed items in the trash's journal and lists what it holds.
#include "TrashCanContent.hpp"

#include "ContentIdentifier.hpp"

#include <vona/Path.hpp>

#include <algorithm>
#include <ctime>
#include <string>

namespace com::kel::vona::ucb {

namespace {

// Presents the trashes of a layout as one content whose items can be recorded, listed and deleted
// for good. Every request first finds the trash that holds a path, or goes through all of them,
// and works on that trash's journal; the journal entries then become items with a URL and a size.
// A purge chooses its items before it deletes anything, then runs each removal between the begin
// and finish of a journal operation. Listeners are told after the journal has done its part. The
// mutex guards only the listener list.
util::DateTime localDate(std::time_t nTime)
{
    struct tm aTime;
    ::localtime_r(&nTime, &aTime);
    // struct tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 become
    // January 2024.
    return util::DateTime { 0, UInt16(aTime.tm_sec), UInt16(aTime.tm_min), UInt16(aTime.tm_hour),
        UInt16(aTime.tm_mday), UInt16(aTime.tm_mon + 1), UInt16(aTime.tm_year + 1900) };
}

TrashedContent listed(const TrashEntry& rEntry)
{
    TrashedContent aItem;
    aItem.DeletionDate = localDate(rEntry.nTime);
    switch (rEntry.eState) {
    case TrashEntry::State::DAMAGED:
        // Never followed: nothing of it is handed out as a place.
        aItem.State = u"damaged";
        return aItem;
    case TrashEntry::State::FOUND:
        aItem.State = u"found";
        break;
    default:
        break;
    }
    aItem.TrashURL = u"file://" + pathToString(rEntry.aTrashPath);
    aItem.OriginalURL = u"file://" + pathToString(rEntry.aOriginalPath);
    return aItem;
}

} // namespace

TrashCanContent::TrashCanContent(std::string aTrashDirectory)
    : m_aJournal(std::move(aTrashDirectory))
    , m_pClock([] { return std::time(nullptr); })
{
}

Any TrashCanContent::queryInterface(const Type& rType)
{
    Any aAnswer
        = queryInterfaces(rType, static_cast<XContent*>(this), static_cast<XTrashCan*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<XContentIdentifier> TrashCanContent::getIdentifier()
{
    return Reference<XContentIdentifier>(new ContentIdentifier(SCHEME, u"/"));
}

String TrashCanContent::getContentType() { return u"application/vnd.kel.tamberlink.trashcan"; }

void TrashCanContent::addContentEventListener(const Reference<XContentEventListener>& xListener)
{
    if (!xListener.is())
        return;
    Guard aGuard(m_aMutex);
    // Nothing filters duplicates: a listener added twice hears each event twice, and one removal
    // takes out both.
    m_aListeners.push_back(xListener);
}

void TrashCanContent::removeContentEventListener(const Reference<XContentEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    std::erase_if(
        m_aListeners, [&](const Reference<XContentEventListener>& x) { return x == xListener; });
}

void TrashCanContent::trashContent(const Reference<XPropertyTaskProcessor>& Properties,
    const Reference<XContentIdentifier>& Identifier)
{
    String aURL = Identifier.is() ? Identifier->getContentIdentifier() : String();
    if (!aURL.starts_with(u"file:///"))
        throw lang::IllegalArgumentException(u"the trash takes only file:// identifiers");
    m_aJournal.record(stringToPath(aURL.substr(7)), m_pClock());

    ContentEvent aEvent;
    aEvent.Source = Reference<lang::XInterface>(static_cast<XContent*>(this));
    aEvent.Action = ContentAction::INSERTED;
    aEvent.Content = Reference<XContent>(Properties, Query);
    aEvent.Id = Identifier;
    std::vector<Reference<XContentEventListener>> aListeners;
    {
        Guard aGuard(m_aMutex);
        aListeners = m_aListeners;
    }
    for (const auto& xListener : aListeners)
        xListener->contentEvent(aEvent);
}

Sequence<TrashedContent> TrashCanContent::getTrashedContents()
{
    std::vector<TrashedContent> aItems;
    for (const TrashEntry& rEntry : m_aJournal.list())
        aItems.push_back(listed(rEntry));
    return Sequence<TrashedContent>(std::move(aItems));
}

} // namespace com::kel::vona::ucb

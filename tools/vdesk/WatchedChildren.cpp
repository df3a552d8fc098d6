// The children of a watched folder, with the printer's listeners on each.
#include "WatchedChildren.hpp"

#include <vector>

namespace vdesk {

using namespace com::kel::vona;

// Keeps the printer's two listeners on the children of a watched folder, as INSERTED and REMOVED
// events tell which come and go. The map, keyed by the content's pointer, holds a reference to
// each child, so that its listeners can be taken off later. The mutex guards only the map: calls
// to a child are made after it is released, so a child that calls back in here does not deadlock.
WatchedChildren::WatchedChildren(const Reference<ucb::XContentEventListener>& xContentListener,
    const Reference<beans::XPropertiesChangeListener>& xPropertyListener)
    : m_xContentListener(xContentListener)
    , m_xPropertyListener(xPropertyListener)
{
}

Any WatchedChildren::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
        static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void WatchedChildren::add(const Reference<ucb::XContent>& xChild)
{
    if (!xChild.is())
        return;
    {
        std::lock_guard aLock(m_aMutex);
        // A child already in the map stops here; going on would register the listeners a second
        // time.
        if (!m_aChildren.emplace(xChild.get(), xChild).second)
            return;
    }
    xChild->addContentEventListener(m_xContentListener);
    Reference<ucb::XPropertyTaskProcessor> xProperties(xChild, Query);
    if (xProperties.is())
        xProperties->addPropertiesChangeListener({}, m_xPropertyListener);
}

void WatchedChildren::detach(const Reference<ucb::XContent>& xChild)
{
    xChild->removeContentEventListener(m_xContentListener);
    Reference<ucb::XPropertyTaskProcessor> xProperties(xChild, Query);
    if (xProperties.is())
        xProperties->removePropertiesChangeListener({}, m_xPropertyListener);
}

void WatchedChildren::clear()
{
    std::map<ucb::XContent*, Reference<ucb::XContent>> aChildren;
    {
        std::lock_guard aLock(m_aMutex);
        // Swapping empties the map under the lock, and the references moved out keep the children
        // alive while they are detached.
        aChildren.swap(m_aChildren);
    }
    for (const auto& rChild : aChildren)
        detach(rChild.second);
}

void WatchedChildren::contentEvent(const ucb::ContentEvent& rEvent)
{
    if (rEvent.Action == ucb::ContentAction::INSERTED) {
        add(rEvent.Content);
        return;
    }
    if (rEvent.Action != ucb::ContentAction::REMOVED || !rEvent.Content.is())
        return;
    Reference<ucb::XContent> xChild;
    {
        std::lock_guard aLock(m_aMutex);
        auto aFound = m_aChildren.find(rEvent.Content.get());
        // A child that was never added, or is already detached, has no listeners of ours to
        // remove.
        if (aFound == m_aChildren.end())
            return;
        // The reference is copied before the erase, which ends the one in the map.
        xChild = aFound->second;
        m_aChildren.erase(aFound);
    }
    detach(xChild);
}

void WatchedChildren::disposing(const lang::EventObject&) { }

} // namespace vdesk

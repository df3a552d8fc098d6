// Delivery of content events and property change events.
#include "content/DesktopContent.hpp"

#include <algorithm>

namespace com::kel::vona::hierarchy {

namespace {

bool batchHas(const Sequence<beans::PropertyChangeEvent>& rEvents, Int32 nHandle)
{
    return std::any_of(rEvents.begin(), rEvents.end(),
        [&](const auto& rEvent) { return rEvent.PropertyHandle == nHandle; });
}

// Call it only after batchHas has found the same handle, since the search result is dereferenced
// without a test for the end. Of several events for one handle the first in the batch is taken.
const beans::PropertyChangeEvent& firstFor(
    const Sequence<beans::PropertyChangeEvent>& rEvents, Int32 nHandle)
{
    return *std::find_if(rEvents.begin(), rEvents.end(),
        [&](const auto& rEvent) { return rEvent.PropertyHandle == nHandle; });
}

// The events of the batch for the handles a listener named, filled from the
// end of the sequence in the order the handles were named.
Sequence<beans::PropertyChangeEvent> eventsFor(
    const std::vector<Int32>& rHandles, const Sequence<beans::PropertyChangeEvent>& rEvents)
{
    // Counts named handles, not events, so that the size matches the loop below: a handle named
    // twice takes two places.
    Int32 nCount = static_cast<Int32>(std::count_if(rHandles.begin(), rHandles.end(),
        [&](Int32 nHandle) { return batchHas(rEvents, nHandle); }));
    Sequence<beans::PropertyChangeEvent> aSelected(nCount);
    // With handles 3, 5, 7 named and events for 3 and 7 only, nCount is 2: 3 goes to index 1, 7 to
    // index 0, and nFree ends at 0.
    Int32 nFree = nCount;
    for (Int32 nHandle : rHandles)
        if (batchHas(rEvents, nHandle))
            aSelected[--nFree] = firstFor(rEvents, nHandle);
    return aSelected;
}

} // namespace

void DesktopContent::broadcastContentEvent(
    ucb::ContentEvent& rEvent, lang::XInterface* pSource) const
{
    rEvent.Source = pSource ? pSource : getInterface();
    std::vector<Reference<ucb::XContentEventListener>> aListeners;
    {
        Guard aGuard(m_aMutex);
        const Listeners* pListeners = madeListeners();
        if (!pListeners)
            return;
        aListeners.assign(pListeners->aContent.begin(), pListeners->aContent.end());
    }
    for (const auto& xListener : aListeners)
        xListener->contentEvent(rEvent);
}

void DesktopContent::firePropertiesChangeEvent(const Sequence<beans::PropertyChangeEvent>& rEvents)
{
    Guard aGuard(m_aMutex);
    const Listeners* pListeners = madeListeners();
    if (!pListeners)
        return;
    std::vector<PropertyListenerEntry> aListeners(
        pListeners->aProperty.begin(), pListeners->aProperty.end());
    for (const PropertyListenerEntry& rEntry : aListeners) {
        bool bWhole = std::all_of(rEntry.aHandles.begin(), rEntry.aHandles.end(),
            [&](Int32 nHandle) { return batchHas(rEvents, nHandle); });
        rEntry.xListener->propertiesChange(bWhole ? rEvents : eventsFor(rEntry.aHandles, rEvents));
    }
}

} // namespace com::kel::vona::hierarchy

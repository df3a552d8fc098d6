// What kernel notification adds to a content's update: the comparison of its
// status and texts with what they were, and renames followed as they happen.
#include "content/DesktopContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKernelSource.hpp"

#include <iterator>
#include <utility>

namespace com::kel::vona::hierarchy {

namespace {

void addChange(std::vector<beans::PropertyChangeEvent>& rEvents, Int32 nHandle,
    lang::XInterface* pSource, Any aOld, Any aNew)
{
    beans::PropertyChangeEvent& rEvent = rEvents.emplace_back();
    rEvent.Source = pSource;
    rEvent.PropertyName = ProviderContext::mapProperty(nHandle);
    rEvent.Further = false;
    rEvent.PropertyHandle = nHandle;
    rEvent.OldValue = std::move(aOld);
    rEvent.NewValue = std::move(aNew);
}

} // namespace

void DesktopContent::reportChangesOnDisk(bool bDataChanged)
{
    const struct stat aBefore = getStat();
    const String aTitleBefore = getTitle();
    pollForChanges();
    // Gone: the update has reported it deleted.
    if (!hasIdentifier())
        return;
    if (bDataChanged)
        fetchDesktopTexts();
    const struct stat aAfter = getStat();
    const String aTitleAfter = getTitle();

    std::vector<beans::PropertyChangeEvent> aEvents;
    lang::XInterface* pSource = getInterface();
    if (aTitleBefore != aTitleAfter)
        addChange(aEvents, nTitle, pSource, Any(aTitleBefore), Any(aTitleAfter));
    if (aBefore.st_mtime != aAfter.st_mtime)
        addChange(aEvents, nDateModified, pSource, Any(convertUTCsec(aBefore.st_mtime)),
            Any(convertUTCsec(aAfter.st_mtime)));
    if (aBefore.st_size != aAfter.st_size && !S_ISDIR(aAfter.st_mode))
        addChange(aEvents, nSize, pSource, Any(Int64(aBefore.st_size)), Any(Int64(aAfter.st_size)));
    if (isReadonly(aBefore) != isReadonly(aAfter))
        addChange(aEvents, nIsReadonly, pSource, Any(isReadonly(aBefore)), Any(isReadonly(aAfter)));
    if (!aEvents.empty())
        firePropertiesChangeEvent(Sequence<beans::PropertyChangeEvent>(std::move(aEvents)));
}

void DesktopContent::followRename(
    DesktopContent* pFolder, const String& rOldPath, const String& rNewPath)
{
    // Under the folder's mutex, as its update compares its members: the
    // child is either renamed before that comparison (and re-keyed by it) or
    // found gone by it (and then left alone here).
    Mutex aUnshared;
    Guard aGuard(pFolder ? pFolder->m_aMutex : aUnshared);
    ContentEntry aChild = findDesktopContent(rOldPath);
    if (!aChild.is() || !aChild.pContent->hasIdentifier() || aChild.pContent->getPath() != rOldPath)
        return;
    // A live content under the new name stays for the folder to compare.
    if (findDesktopContent(rNewPath).is())
        return;
    aChild.pContent->handleRenamed(rNewPath, aChild.pContent->getParent().pContent);
}

void DesktopContent::markChangedOnDisk(std::vector<String> aArrived)
{
    if (!aArrived.empty()) {
        std::lock_guard aGuard(m_aStateMutex);
        std::vector<String>& rArrived = occasional().aArrived;
        rArrived.insert(rArrived.end(), std::make_move_iterator(aArrived.begin()),
            std::make_move_iterator(aArrived.end()));
    }
    m_bChangedOnDisk.store(true);
}

std::vector<String> DesktopContent::takeArrivedOnDisk()
{
    std::lock_guard aGuard(m_aStateMutex);
    Occasional* pOccasional = madeOccasional();
    return pOccasional ? std::exchange(pOccasional->aArrived, {}) : std::vector<String>();
}

void DesktopContent::unwatchUnlessListened()
{
    const Listeners* pListeners = madeListeners();
    if (!pListeners || (pListeners->aContent.empty() && pListeners->aProperty.empty()))
        DesktopKernelSource::forget(this);
}

} // namespace com::kel::vona::hierarchy

#include <vona/client/FolderWatch.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

// Shared with the listeners, which the provider may still hold (and even call, for a delivery
// that began before their removal) after the watch has ended.
struct FolderWatch::State {
    std::mutex aMutex;
    std::condition_variable aCallEnded;
    bool bEnded = false;
    // The threads that are in the function now; the function runs unlocked, so that two
    // threads that deliver changes never wait for each other here.
    std::vector<std::thread::id> aCallers;
    FolderChangeFunction fChange;
    Reference<ucb::XContent> xFolder;
    Reference<ucb::XContentEventListener> xFolderListener;
    Reference<ucb::XContentEventListener> xChildListener;
    Reference<beans::XPropertiesChangeListener> xPropertiesListener;
    std::unordered_map<lang::XInterface*, Reference<ucb::XContent>> aChildren;

    void report(const FolderChange& rChange)
    {
        {
            std::lock_guard aLock(aMutex);
            if (bEnded)
                return;
            aCallers.push_back(std::this_thread::get_id());
        }
        struct CallEnd {
            State& rState;
            ~CallEnd()
            {
                std::lock_guard aLock(rState.aMutex);
                auto aMine = std::find(
                    rState.aCallers.begin(), rState.aCallers.end(), std::this_thread::get_id());
                rState.aCallers.erase(aMine);
                rState.aCallEnded.notify_all();
            }
        } aEnd { *this };
        fChange(rChange);
    }

    // Ends the calls: waits for those under way on other threads (one on this thread is the
    // function ending the watch itself) and lets none begin.
    std::unordered_map<lang::XInterface*, Reference<ucb::XContent>> end()
    {
        std::unique_lock aLock(aMutex);
        bEnded = true;
        aCallEnded.wait(aLock, [&] {
            return std::all_of(aCallers.begin(), aCallers.end(),
                [](std::thread::id nId) { return nId == std::this_thread::get_id(); });
        });
        return std::exchange(aChildren, {});
    }

    void listenTo(const Reference<ucb::XContent>& xChild)
    {
        {
            std::lock_guard aLock(aMutex);
            if (bEnded || !aChildren.emplace(identity(xChild), xChild).second)
                return;
        }
        xChild->addContentEventListener(xChildListener);
        if (Reference<ucb::XPropertyTaskProcessor> xProperties(xChild, Query); xProperties.is())
            xProperties->addPropertiesChangeListener({}, xPropertiesListener);
    }

    void stopListeningTo(const Reference<ucb::XContent>& xChild)
    {
        xChild->removeContentEventListener(xChildListener);
        if (Reference<ucb::XPropertyTaskProcessor> xProperties(xChild, Query); xProperties.is())
            xProperties->removePropertiesChangeListener({}, xPropertiesListener);
    }

    // Whether the child was one of ours, which it no longer is.
    bool forget(const Reference<ucb::XContent>& xChild)
    {
        std::lock_guard aLock(aMutex);
        return aChildren.erase(identity(xChild)) > 0;
    }

    void folderEvent(const ucb::ContentEvent& rEvent)
    {
        if (!rEvent.Content.is())
            return;
        if (rEvent.Action == ucb::ContentAction::INSERTED) {
            listenTo(rEvent.Content);
            report({ FolderChange::Kind::INSERTED, rEvent.Content, {}, {} });
        } else if (rEvent.Action == ucb::ContentAction::REMOVED) {
            if (forget(rEvent.Content))
                stopListeningTo(rEvent.Content);
            report({ FolderChange::Kind::REMOVED, rEvent.Content, {}, {} });
        } else if (rEvent.Action == ucb::ContentAction::DELETED) {
            report({ FolderChange::Kind::FOLDER_DELETED, rEvent.Content, {}, {} });
        }
    }

    // A rename within the folder comes as one exchange with the old identifier; a child's
    // own deletion also reaches the folder as a removal, reported there.
    void childEvent(const ucb::ContentEvent& rEvent)
    {
        if (rEvent.Action != ucb::ContentAction::EXCHANGED || !rEvent.Content.is())
            return;
        String aOld = rEvent.Id.is() ? rEvent.Id->getContentIdentifier() : String();
        report({ FolderChange::Kind::RENAMED, rEvent.Content, std::move(aOld), {} });
    }

    void propertiesEvent(const Sequence<beans::PropertyChangeEvent>& rEvents)
    {
        if (rEvents.getLength() == 0)
            return;
        Reference<ucb::XContent> xChild(rEvents[0].Source, Query);
        report({ FolderChange::Kind::CHANGED, xChild, {}, rEvents });
    }

    static lang::XInterface* identity(const Reference<ucb::XContent>& xContent)
    {
        return Reference<lang::XInterface>(xContent, Query).get();
    }
};

FolderWatch::FolderWatch(
    const Desktop& rDesktop, const Reference<ucb::XContent>& xFolder, FolderChangeFunction fChange)
    : m_pState(std::make_shared<State>())
{
    State& rState = *m_pState;
    rState.fChange = std::move(fChange);
    rState.xFolder = xFolder;
    // The listeners hold the state weakly: the state holds them.
    std::weak_ptr<State> pWeak = m_pState;
    rState.xFolderListener = makeContentEventListener([pWeak](const ucb::ContentEvent& rEvent) {
        if (auto pState = pWeak.lock())
            pState->folderEvent(rEvent);
    });
    rState.xChildListener = makeContentEventListener([pWeak](const ucb::ContentEvent& rEvent) {
        if (auto pState = pWeak.lock())
            pState->childEvent(rEvent);
    });
    rState.xPropertiesListener = makePropertiesChangeListener(
        [pWeak](const Sequence<beans::PropertyChangeEvent>& rEvents) {
            if (auto pState = pWeak.lock())
                pState->propertiesEvent(rEvents);
        });
    // Its children as they are now are the start, not news: they are known before the folder
    // is listened to.
    for (const Reference<ucb::XContent>& xChild : rDesktop.listChildren(xFolder))
        rState.listenTo(xChild);
    xFolder->addContentEventListener(rState.xFolderListener);
}

FolderWatch::~FolderWatch()
{
    const auto aChildren = m_pState->end();
    m_pState->xFolder->removeContentEventListener(m_pState->xFolderListener);
    for (const auto& rChild : aChildren)
        m_pState->stopListeningTo(rChild.second);
}

} // namespace com::kel::vona::client

#pragma once

#include <map>
#include <mutex>

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace vdesk {

// While a folder is watched, its children are watched too, so that their own
// changes (data, attributes, texts, renames) are printed: listeners go on
// every child known at the start and on every child inserted later.
class WatchedChildren final : public vona::WeakObject, public vona::ucb::XContentEventListener {
public:
    WatchedChildren(const vona::Reference<vona::ucb::XContentEventListener>& xContentListener,
        const vona::Reference<vona::beans::XPropertiesChangeListener>& xPropertyListener);

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void add(const vona::Reference<vona::ucb::XContent>& xChild);
    // Takes the listeners off every child still watched.
    void clear();

    void contentEvent(const vona::ucb::ContentEvent& rEvent) override;
    void disposing(const vona::lang::EventObject& rSource) override;

private:
    void detach(const vona::Reference<vona::ucb::XContent>& xChild);

    vona::Reference<vona::ucb::XContentEventListener> m_xContentListener;
    vona::Reference<vona::beans::XPropertiesChangeListener> m_xPropertyListener;
    std::mutex m_aMutex;
    std::map<vona::ucb::XContent*, vona::Reference<vona::ucb::XContent>> m_aChildren;
};

} // namespace vdesk

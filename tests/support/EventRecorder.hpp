#pragma once

#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <functional>
#include <vector>

namespace com::kel::vona::test {

// Collects the content events it is told about. Recorded events hold their
// sources, which hold the recorder as listener: clear() lets both go.
class EventRecorder : public WeakObject, public ucb::XContentEventListener {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    // Runs inside every delivery, before the event is recorded.
    std::function<void(const ucb::ContentEvent&)> m_aOnEvent;

    std::vector<ucb::ContentEvent> events() const;
    std::vector<Int32> actions() const;
    void clear();

    void contentEvent(const ucb::ContentEvent& rEvent) override;
    void disposing(const lang::EventObject&) override { }

private:
    mutable Mutex m_aMutex;
    std::vector<ucb::ContentEvent> m_aEvents;
};

} // namespace com::kel::vona::test

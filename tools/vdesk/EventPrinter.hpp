#pragma once

#include <mutex>
#include <unordered_set>

#include "Output.hpp"
#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace vdesk {

// Prints content events and property change events as they arrive (from the
// provider's threads); each search match once.
class EventPrinter final : public vona::WeakObject,
                           public vona::ucb::XContentEventListener,
                           public vona::beans::XPropertiesChangeListener {
public:
    explicit EventPrinter(Output& rOutput);
    // Search matches go out as their paths as they are (for -0), not as URLs.
    void printMatchesAsPaths() { m_bPaths = true; }

    vona::Any queryInterface(const vona::Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void contentEvent(const vona::ucb::ContentEvent& rEvent) override;
    void propertiesChange(const vona::Sequence<vona::beans::PropertyChangeEvent>& rEvents) override;
    void disposing(const vona::lang::EventObject& rSource) override;

private:
    Output& m_rOutput;
    bool m_bPaths = false;
    std::mutex m_aMutex;
    // Search matches reported so far; a deep search's URLs share long beginnings, which an
    // ordered set would compare again at every level.
    std::unordered_set<vona::String> m_aMatched;
};

// The URL of a content or identifier, empty when there is none.
vona::String urlOf(const vona::Reference<vona::lang::XInterface>& xObject);
// The same for what is known to be a content, without asking it what it is.
vona::String urlOf(const vona::Reference<vona::ucb::XContent>& xContent);

} // namespace vdesk

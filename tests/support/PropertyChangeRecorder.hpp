#pragma once

#include <com/kel/vona/beans.hpp>
#include <vona/WeakObject.hpp>

#include <vector>

namespace com::kel::vona::test {

// Collects the batches of property change events a content sends.
class PropertyChangeRecorder : public WeakObject, public beans::XPropertiesChangeListener {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    void propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents) override;
    void disposing(const lang::EventObject&) override { }

    // Each batch as the names, or the handles, of its events, in order.
    std::vector<std::vector<String>> names() const;
    std::vector<std::vector<Int32>> handles() const;

    std::vector<Sequence<beans::PropertyChangeEvent>> m_aBatches;
};

} // namespace com::kel::vona::test

// A property change listener that keeps what it was told.
#include "support/PropertyChangeRecorder.hpp"

namespace com::kel::vona::test {

Any PropertyChangeRecorder::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<beans::XPropertiesChangeListener*>(this),
        static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// One call makes one batch, even an empty one. No lock is taken, so a test must not read the
// batches while events may still arrive.
void PropertyChangeRecorder::propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents)
{
    m_aBatches.push_back(rEvents);
}

// The inner list is added before its events are read, so an empty batch keeps its place. Batches
// of two events and one give two lists, of two names and one.
std::vector<std::vector<String>> PropertyChangeRecorder::names() const
{
    std::vector<std::vector<String>> aBatches;
    for (const auto& rBatch : m_aBatches) {
        aBatches.emplace_back();
        for (const auto& rEvent : rBatch)
            aBatches.back().push_back(rEvent.PropertyName);
    }
    return aBatches;
}

// Grouped just like names(), so the same pair of indexes means the same event in both.
std::vector<std::vector<Int32>> PropertyChangeRecorder::handles() const
{
    std::vector<std::vector<Int32>> aBatches;
    for (const auto& rBatch : m_aBatches) {
        aBatches.emplace_back();
        for (const auto& rEvent : rBatch)
            aBatches.back().push_back(rEvent.PropertyHandle);
    }
    return aBatches;
}

} // namespace com::kel::vona::test

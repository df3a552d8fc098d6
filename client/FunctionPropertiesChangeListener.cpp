// A property change listener that hands each batch to a function.
#include <vona/WeakObject.hpp>
#include <vona/client/Adapters.hpp>

namespace com::kel::vona::client {

namespace {

// One object that is both the counted WeakObject and the listener; the macro below sends the
// counting to the WeakObject side.
class FunctionPropertiesChangeListener final : public WeakObject,
                                               public beans::XPropertiesChangeListener {
public:
    explicit FunctionPropertiesChangeListener(PropertiesChangeFunction fChanges)
        : m_fChanges(std::move(fChanges))
    {
    }

    Any queryInterface(const Type& rType) override
    {
        // Each cast yields a pointer to the exact base asked for, which a plain this would not.
        Any aAnswer = queryInterfaces(rType, static_cast<beans::XPropertiesChangeListener*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)

    void propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents) override
    {
        // The whole batch goes over in a single call, so the function must walk the sequence
        // itself.
        m_fChanges(rEvents);
    }
    // No reference to the broadcaster is kept, so its end needs no action here.
    void disposing(const lang::EventObject&) override { }

private:
    PropertiesChangeFunction m_fChanges;
};

} // namespace

Reference<beans::XPropertiesChangeListener> makePropertiesChangeListener(
    PropertiesChangeFunction fChanges)
{
    return Reference<beans::XPropertiesChangeListener>(
        new FunctionPropertiesChangeListener(std::move(fChanges)));
}

} // namespace com::kel::vona::client

/*
 * Keeps a value and named children in memory, each child being a key of the same kind, so that a
 * whole registry can be built from one root. Tests can hook into reads and see which keys were
 * created. There is no lock, so a tree must not be changed while another thread uses it.
 */
#pragma once

#include <com/kel/vona/registry.hpp>
#include <vona/WeakObject.hpp>

#include <functional>
#include <map>
#include <vector>

namespace com::kel::vona::test {

// One key of an in-memory registry tree.
class FakeKey : public WeakObject, public registry::XRegistryKey {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    explicit FakeKey(String aName = u"/")
        : m_aName(std::move(aName))
    {
    }
    Any queryInterface(const Type& rType) override;

    // Called before every value read; may throw to play a failing service.
    std::function<void()> m_aBeforeRead;
    // The names as passed to createKey() on this key, in call order and with repeats.
    std::vector<String> m_aCreated;

    String getKeyName() override { return m_aName; }
    bool isReadOnly() override { return false; }
    bool isValid() override { return true; }
    bool hasValue() override { return m_bHasValue; }
    String getStringValue() override;
    void setStringValue(const String& rValue) override;
    Reference<registry::XRegistryKey> openKey(const String& rName) override;
    Reference<registry::XRegistryKey> createKey(const String& rName) override;
    void deleteKey(const String& rName) override { m_aChildren.erase(rName); }
    void closeKey() override { }
    // Empty even when there are children, as is getKeyNames(): they can only be reached by name.
    Sequence<Reference<registry::XRegistryKey>> openKeys() override { return {}; }
    Sequence<String> getKeyNames() override { return {}; }

private:
    String m_aName;
    String m_aValue;
    // Tells a key that was never set from one set to an empty string.
    bool m_bHasValue = false;
    std::map<String, Reference<FakeKey>> m_aChildren;
};

} // namespace com::kel::vona::test

/*
 * Lets a test play the configuration: it fills the tree below m_xRoot and sets m_aTmp, and the
 * code under test reaches them through getRootKey() and substituteVariables(). Opening, closing
 * and destroying do nothing, so the tree stays valid and filled as long as something holds it.
 */
#pragma once

#include "support/FakeKey.hpp"

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::test {

// The configuration service: a registry and the variable substitution ($(tmp) only).
class FakeConfiguration : public WeakObject,
                          public registry::XSimpleRegistry,
                          public frame::XConfigManager {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    // Kept as FakeKey so that tests can reach its hook and its record of created keys.
    Reference<FakeKey> m_xRoot = new FakeKey;
    String m_aTmp;

    String getURL() override { return {}; }
    void open(const String&, bool, bool) override { }
    bool isValid() override { return true; }
    void close() override { }
    void destroy() override { }
    Reference<registry::XRegistryKey> getRootKey() override { return m_xRoot.get(); }
    bool isReadOnly() override { return false; }
    String substituteVariables(const String& rText) override;
};

} // namespace com::kel::vona::test

/*
 * Represents a registry key by its path and the opening it came from, and passes reads and changes
 * on to the shared registry, which checks on each such call that both still hold.
 */
#pragma once

#include <atomic>

#include "SimpleRegistry.hpp"

namespace com::kel::vona {

class RegistryKey final : public WeakObject, public registry::XRegistryKey {
public:
    RegistryKey(const Reference<SimpleRegistry>& xRegistry, Int32 nGeneration, const String& rPath);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    String getKeyName() override;
    bool isReadOnly() override;
    bool isValid() override;
    bool hasValue() override;
    String getStringValue() override;
    void setStringValue(const String& rValue) override;
    Reference<registry::XRegistryKey> openKey(const String& rKeyName) override;
    Reference<registry::XRegistryKey> createKey(const String& rKeyName) override;
    void deleteKey(const String& rKeyName) override;
    void closeKey() override;
    Sequence<Reference<registry::XRegistryKey>> openKeys() override;
    Sequence<String> getKeyNames() override;

private:
    void checkNotClosed() const;
    Reference<registry::XRegistryKey> makeKey(const String& rPath);

    // Keeps the registry object alive while the key exists, though the registry may be closed by
    // then.
    Reference<SimpleRegistry> m_xRegistry;
    Int32 m_nGeneration;
    String m_aPath;
    // Atomic because it is read and set without the registry's mutex.
    std::atomic<bool> m_bClosed { false };
};

} // namespace com::kel::vona

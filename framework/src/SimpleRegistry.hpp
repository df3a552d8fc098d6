#pragma once

#include <vector>

#include "RegistryFile.hpp"
#include <com/kel/vona/registry.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona {

// The registry's keys live here; RegistryKey objects name them by path and by
// the opening (generation) they were handed out in, so that keys of an earlier
// opening are invalid once the registry was closed or opened again.
class SimpleRegistry final : public WeakObject, public registry::XSimpleRegistry {
public:
    SimpleRegistry() = default;
    // An open registry without a file.
    static Reference<SimpleRegistry> createInMemory();

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    String getURL() override;
    void open(const String& rURL, bool bReadOnly, bool bCreate) override;
    bool isValid() override;
    void close() override;
    void destroy() override;
    Reference<registry::XRegistryKey> getRootKey() override;
    bool isReadOnly() override;

    // For RegistryKey, which names itself by rKey: each takes the mutex and,
    // except isKeyValid, throws InvalidRegistryException when rKey is stale
    // (another opening, or deleted).
    bool isKeyValid(Int32 nGeneration, const String& rKey);
    bool contains(Int32 nGeneration, const String& rKey, const String& rPath);
    bool getValue(Int32 nGeneration, const String& rKey, String& rValue);
    void setValue(Int32 nGeneration, const String& rKey, const String& rValue);
    void createPath(Int32 nGeneration, const String& rKey, const String& rPath);
    bool erase(Int32 nGeneration, const String& rKey, const String& rPath);
    std::vector<String> getChildren(Int32 nGeneration, const String& rKey);

private:
    ~SimpleRegistry() override;

    void checkKey(Int32 nGeneration, const String& rKey) const;
    void checkWritable() const;
    void closeOpened();

    Mutex m_aMutex;
    RegistryEntries m_aEntries;
    String m_aURL;
    std::string m_aPath; // empty for a registry in memory
    Int32 m_nGeneration = 0;
    bool m_bOpen = false;
    bool m_bReadOnly = false;
    bool m_bModified = false;
};

} // namespace com::kel::vona

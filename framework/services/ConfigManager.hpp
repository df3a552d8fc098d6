#pragma once

#include <com/kel/vona/frame.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <string>

namespace com::kel::vona::config {

// The user's settings: a registry over the settings file (sections and keys, see
// SettingsTree) that is opened on the user's file from the start, plus the expansion of the
// variables $(home), $(user) and $(temp) in values. A missing file is an empty configuration;
// changes are written back (atomically) on close() or when the last reference goes.
class ConfigManager : public WeakObject,
                      public registry::XSimpleRegistry,
                      public frame::XConfigManager {
public:
    ConfigManager();
    ~ConfigManager() override;

    // $XDG_CONFIG_HOME/vona/settings, by default ~/.config/vona/settings.
    static std::string defaultSettingsPath();

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    String getURL() override;
    void open(const String& rURL, bool bReadOnly, bool bCreate) override;
    bool isValid() override;
    void close() override;
    void destroy() override;
    Reference<registry::XRegistryKey> getRootKey() override;
    bool isReadOnly() override;

    String substituteVariables(const String& rText) override;

protected:
    void onLastRelease() override;

private:
    void load(const std::string& rPath, bool bReadOnly, bool bCreate);
    std::string currentText();
    void save();

    Mutex m_aMutex;
    std::string m_aPath;
    bool m_bReadOnly = false;
    // The keys live in a memory registry; the file is read into it and written from it.
    Reference<registry::XSimpleRegistry> m_xKeys;
    std::string m_aSavedText;
};

} // namespace com::kel::vona::config

#pragma once

#include <com/kel/vona/hierarchy.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/TextConversion.hpp>

#include <cstdlib>
#include <optional>
#include <string>

namespace com::kel::vona::test {

// The connector service as the provider reaches it: by name, through a service manager booted
// from the build's registry.
inline Reference<hierarchy::XUnxDesktopConnectorManager> connectorManager()
{
    static Reference<lang::XMultiServiceFactory> xServiceManager
        = createServiceManager(VONA_TEST_REGISTRY);
    return Reference<hierarchy::XUnxDesktopConnectorManager>(
        xServiceManager->createInstance(u"com.kel.vona.hierarchy.UnxDesktop"), Query);
}

// A connector for a session in the given language; it reads the MIME database and the icon
// settings of the environment as it is now.
inline Reference<hierarchy::XUnxDesktopConnector> makeConnector(
    const std::string& rLang = "C", Int32 nEncoding = VONA_TEXTENCODING_UTF8)
{
    hierarchy::UnxDesktopEnvironment aEnvironment;
    aEnvironment.user = u"tester";
    aEnvironment.lang = fromAscii(rLang);
    aEnvironment.encoding = nEncoding;
    return connectorManager()->getConnector(aEnvironment);
}

inline String text(const std::string& rUtf8) { return fromUtf8(rUtf8); }

// The entry getFileInfo fills in for a path, as content construction asks for it.
inline hierarchy::DesktopEntry infoFor(
    const Reference<hierarchy::XUnxDesktopConnector>& xConnector, const std::string& rPath)
{
    hierarchy::DesktopEntry aEntry;
    aEntry.filename = text(rPath);
    xConnector->getFileInfo(aEntry, -1);
    return aEntry;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* pName, const std::string& rValue)
        : m_pName(pName)
    {
        if (const char* pOld = std::getenv(pName))
            m_aOld = pOld;
        ::setenv(pName, rValue.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_aOld)
            ::setenv(m_pName, m_aOld->c_str(), 1);
        else
            ::unsetenv(m_pName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_pName;
    std::optional<std::string> m_aOld;
};

} // namespace com::kel::vona::test

// The provider as a client meets it, for the in-process benchmarks.
#include "BenchProvider.hpp"

#include <vona/Path.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/TextConversion.hpp>

#include <dirent.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vona_bench {

using namespace com::kel::vona;

// Both interfaces are queried from one service instance, so identifiers and contents come from the
// same provider. Construction throws if either is missing, which lets content() use both
// unchecked.
BenchProvider::BenchProvider()
    : m_xServiceManager(createServiceManager(VONA_BENCH_REGISTRY))
{
    Reference<lang::XInterface> xProvider
        = m_xServiceManager->createInstance(u"com.kel.vona.hierarchy.Desktop");
    m_xProvider = Reference<ucb::XContentProvider>(xProvider, Query);
    m_xIdentifiers = Reference<ucb::XContentIdentifierFactory>(xProvider, Query);
    if (!m_xProvider.is() || !m_xIdentifiers.is())
        throw std::runtime_error("the desktop provider is not available");
}

Reference<ucb::XContent> BenchProvider::content(const std::string& rPath) const
{
    // The fixtures are ASCII; the provider's own conversion applies past the URL.
    String aURL = fileIdentifier(convertTextToUnicode(rPath, 76, 0x333));
    // A path with no content is not an error here: the empty reference goes back to the caller,
    // who has to test it.
    return m_xProvider->queryContent(m_xIdentifiers->createContentIdentifier(aURL));
}

std::vector<std::string> listFolder(const std::string& rFolder)
{
    // The deleter closes the folder on each way out, also when adding a name throws.
    std::unique_ptr<DIR, int (*)(DIR*)> pDir(opendir(rFolder.c_str()), closedir);
    if (!pDir)
        throw std::runtime_error("cannot read " + rFolder + " (run bench/fixture)");
    std::vector<std::string> aNames;
    // readdir may overwrite its entry on the next call, so each name is copied into the vector at
    // once.
    while (const dirent* pEntry = readdir(pDir.get()))
        if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
            aNames.emplace_back(pEntry->d_name);
    return aNames;
}

} // namespace vona_bench

#pragma once

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>

#include <string>
#include <vector>

namespace vona_bench {

namespace vona = com::kel::vona;

// The provider as a client meets it: a service manager booted from the build's
// registry, the provider service, contents asked for by path.
class BenchProvider {
public:
    BenchProvider();

    // The content at an absolute path, or an empty reference.
    vona::Reference<vona::ucb::XContent> content(const std::string& rPath) const;

private:
    vona::Reference<vona::lang::XMultiServiceFactory> m_xServiceManager;
    vona::Reference<vona::ucb::XContentProvider> m_xProvider;
    vona::Reference<vona::ucb::XContentIdentifierFactory> m_xIdentifiers;
};

// The names in a folder, "." and ".." left out, in directory order.
std::vector<std::string> listFolder(const std::string& rFolder);

} // namespace vona_bench

// A private home for one benchmark process.
#include "BenchHome.hpp"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace vona_bench {

BenchHome::BenchHome()
{
    const char* pTemp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, giving /tmp/vona-bench-XXXXXX; mkdtemp then
    // overwrites the six X in this very buffer.
    std::string aTemplate = std::string(pTemp && *pTemp ? pTemp : "/tmp") + "/vona-bench-XXXXXX";
    if (!mkdtemp(aTemplate.data()))
        throw std::runtime_error("cannot make a temporary home");
    m_aRoot = aTemplate;
    const std::pair<const char*, const char*> aVariables[]
        = { { "HOME", "/home" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_DATA_HOME", "/data" },
              { "XDG_CACHE_HOME", "/cache" }, { "XDG_RUNTIME_DIR", "/runtime" } };
    for (const auto& [pName, pFolder] : aVariables) {
        std::string aPath = m_aRoot + pFolder;
        mkdir(aPath.c_str(), 0700);
        // The 1 replaces a value inherited from the caller's environment, which would otherwise
        // still point at the real folders.
        setenv(pName, aPath.c_str(), 1);
    }
}

BenchHome::~BenchHome()
{
    // With an error code, remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code aIgnored;
    std::filesystem::remove_all(m_aRoot, aIgnored);
}

std::string fixtureDir()
{
    const char* pDir = std::getenv("VONA_BENCH_FIXTURES");
    return pDir && *pDir ? pDir : VONA_BENCH_FIXTURES;
}

} // namespace vona_bench

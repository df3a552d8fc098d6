/*
 * Finds the component registry by trying places in a fixed order: the file VONA_REGISTRY names,
 * beside the executable, ../lib/vona from there, then beside this library. The first readable one
 * wins; when none is, the error lists the places tried.
 */
#include <vona/client/RegistrySearch.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <vona/Path.hpp>
#include <vona/SystemError.hpp>
#include <vona/client/ClientError.hpp>

namespace com::kel::vona::client {

namespace {

constexpr char REGISTRY_NAME[] = "vona.registry";

std::string executableFolder()
{
    std::vector<char> aPath(4096);
    const ssize_t nLength = readlink("/proc/self/exe", aPath.data(), aPath.size() - 1);
    // readlink writes no terminating zero, so the returned length bounds the string; a failure
    // gives an empty folder, which the caller skips.
    return nLength > 0 ? dirnameOf(std::string(aPath.data(), std::size_t(nLength))) : std::string();
}

// The folder this library was loaded from: the installed prefix's lib/vona.
std::string libraryFolder()
{
    Dl_info aInfo {};
    // Its address lies inside this library, which is what dladdr needs to name the file.
    static const int nAnchor = 0;
    if (dladdr(&nAnchor, &aInfo) == 0 || !aInfo.dli_fname)
        return {};
    return dirnameOf(std::string(aInfo.dli_fname));
}

} // namespace

std::string findRegistry()
{
    // An empty variable counts as unset, but a named file that cannot be read throws instead of
    // falling through to the other places.
    if (const char* pNamed = std::getenv("VONA_REGISTRY"); pNamed && *pNamed) {
        if (access(pNamed, R_OK) != 0)
            throw ClientError(pNamed,
                "the registry that VONA_REGISTRY names cannot be read: " + systemErrorText(errno));
        return pNamed;
    }
    std::vector<std::string> aCandidates;
    if (const std::string aExe = executableFolder(); !aExe.empty()) {
        aCandidates.push_back(joinPath(aExe, REGISTRY_NAME));
        aCandidates.push_back(joinPath(aExe, std::string("../lib/vona/") + REGISTRY_NAME));
    }
    // Installed, the library lies in the folder the second place names: asked once.
    if (const std::string aLibrary = libraryFolder(); !aLibrary.empty()) {
        std::string aBeside = joinPath(aLibrary, REGISTRY_NAME);
        if (std::find(aCandidates.begin(), aCandidates.end(), aBeside) == aCandidates.end())
            aCandidates.push_back(std::move(aBeside));
    }
    std::string aSearched;
    for (const std::string& rCandidate : aCandidates) {
        if (access(rCandidate.c_str(), R_OK) == 0)
            return rCandidate;
        aSearched += (aSearched.empty() ? "" : ", ") + rCandidate;
    }
    throw ClientError("component registry",
        "none found (searched VONA_REGISTRY, " + aSearched + "); set VONA_REGISTRY to its file");
}

} // namespace com::kel::vona::client

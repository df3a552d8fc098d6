// An icon theme's cache is anyone's to write: whatever its bytes, reading it stays within the
// file and finds no more images than the file has room for.
#include "FuzzInput.hpp"

#include "IconCache.hpp"

#include <cstdlib>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

// An image entry: folder number, flags, data offset.
constexpr std::size_t IMAGE_SIZE = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    fuzz::writeInput("icon-theme.cache", pData, nSize);
    const std::unique_ptr<IconCache> pCache = IconCache::open(fuzz::scratchFolder());
    if (!pCache)
        return 0;
    // The folder names and a few common icons are looked for: hits and misses both.
    std::vector<std::string> aNames = pCache->getDirectories();
    aNames.insert(aNames.end(), { "text-x-generic", "folder", "a", "", "image-x-generic" });
    for (const std::string& rName : aNames)
        if (pCache->findPng(rName).size() > nSize / IMAGE_SIZE)
            std::abort();
    return 0;
}

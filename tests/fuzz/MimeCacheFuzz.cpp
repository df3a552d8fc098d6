// A MIME database folder's cache is anyone's to write: whatever its bytes, looking names up in it
// stays within the file (the types answered are read whole here, for the sanitizers to check) and
// no suffix is longer than the name.
#include "FuzzInput.hpp"

#include "MimeCache.hpp"

#include <cstdlib>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // The cache counts only while its globs2 is not newer: that one is written once, first.
    static const std::string aGlobs = fuzz::writeInput("globs2", nullptr, 0);
    fuzz::writeInput("mime.cache", pData, nSize);
    const std::unique_ptr<MimeCache> pCache = MimeCache::open(fuzz::scratchFolder());
    if (!pCache)
        return 0;
    const TextSet aHidden { "text/x-hidden" };
    // Literal names, suffixes in both cases, characters past ASCII and bytes that are none.
    for (std::string_view aName : { "core", "Makefile", "a.txt", "A.TXT", "x.C", "x.tar.gz",
             "caf\xC3\xA9.txt", "bad\xFF.c", "\x80", "", "a", "x.\xF0\x9F\x98\x80" }) {
        std::string aLower(aName);
        for (char& c : aLower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        const MimeMatch aLiteral = pCache->literal(aName, aLower, aHidden, 0, MimeMatch {});
        SuffixMatch aSuffix;
        pCache->suffix(aName, aHidden, 0, aSuffix);
        std::size_t nBytes = 0;
        for (const MimeMatch& rMatch : { aLiteral, aSuffix.aMatch })
            for (char c : rMatch.aType)
                nBytes += c != '\0';
        if (aSuffix.nLength > aName.size() || nBytes > 2 * nSize)
            std::abort();
    }
    return 0;
}

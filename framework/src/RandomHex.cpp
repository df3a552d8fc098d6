// Random hex names from the kernel's random source.
#include <vona/RandomHex.hpp>

#include <vona/Errno.hpp>

#include <sys/random.h>

namespace com::kel::vona {

std::string randomHex16()
{
    unsigned char aBytes[8];
    if (retryOnInterrupt(::getrandom, aBytes, sizeof aBytes, 0u) != sizeof aBytes)
        return {};
    std::string aText;
    for (unsigned char c : aBytes) {
        aText += "0123456789abcdef"[c >> 4];
        aText += "0123456789abcdef"[c & 15];
    }
    return aText;
}

} // namespace com::kel::vona

// The provider's diagnostic trace, silent unless the environment turns it on.
#include "component/DesktopTrace.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace com::kel::vona::hierarchy {

void desktopTrace(const char* pFormat, ...)
{
    if (!std::getenv("VONA_TRACE"))
        return;
    std::va_list aArguments;
    va_start(aArguments, pFormat);
    std::vfprintf(stderr, pFormat, aArguments);
    va_end(aArguments);
}

} // namespace com::kel::vona::hierarchy

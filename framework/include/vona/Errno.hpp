#pragma once

/// @file
/// System calls retried after interruptions, and whole writes.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace com::kel::vona {

/// Calls fCall(aArgs...) again for as long as it fails (-1) with EINTR, and returns what the last
/// call returned; errno tells why it failed.
template <class F, class... A> auto retryOnInterrupt(F&& fCall, A&&... aArgs)
{
    decltype(fCall(aArgs...)) nResult;
    do
        nResult = fCall(aArgs...);
    while (nResult == -1 && errno == EINTR);
    return nResult;
}

/// Writes all nSize bytes, carrying on after interruptions and short writes: 0, or the error
/// number of the write that failed (EIO for one that wrote nothing).
inline int writeAll(int nFd, const void* pData, std::size_t nSize)
{
    const char* pNext = static_cast<const char*>(pData);
    while (nSize > 0) {
        const ssize_t nWritten = retryOnInterrupt(::write, nFd, pNext, nSize);
        if (nWritten < 0)
            return errno;
        if (nWritten == 0)
            return EIO;
        pNext += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return 0;
}

inline int writeAll(int nFd, std::string_view aData)
{
    return writeAll(nFd, aData.data(), aData.size());
}

} // namespace com::kel::vona

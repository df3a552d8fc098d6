// A file that even root's copying thread cannot read.
#include "support/UnreadableFile.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace com::kel::vona::test {

namespace {

// Both capability numbers are below 32, so their bits lie in the first of the two data words.
constexpr unsigned nOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Raw system calls: the C library's wrappers would change every thread.
bool setOverrides(bool bOn)
{
    __user_cap_header_struct aHeader { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct aData[2] {};
    if (::syscall(SYS_capget, &aHeader, aData) != 0)
        return false;
    // Changes the effective set alone. The permitted set keeps the rights, which is why they can
    // be raised again later.
    aData[0].effective = bOn ? aData[0].effective | (aData[0].permitted & nOverrides)
                             : aData[0].effective & ~nOverrides;
    return ::syscall(SYS_capset, &aHeader, aData) == 0;
}

} // namespace

UnreadableFile::UnreadableFile(const std::string& rPath)
{
    // O_EXCL makes an existing file a failure, and made() stays false.
    const int nFd = ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
    if (nFd < 0)
        return;
    ::close(nFd);
    if (::geteuid() == 0) {
        m_bOverrideDropped = setOverrides(false);
        m_bMade = m_bOverrideDropped;
    } else {
        m_bMade = true;
    }
}

UnreadableFile::~UnreadableFile()
{
    // Must run on the thread that constructed the object, since that is the one without the
    // rights.
    if (m_bOverrideDropped)
        setOverrides(true);
}

} // namespace com::kel::vona::test

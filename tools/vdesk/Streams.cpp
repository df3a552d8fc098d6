// Descriptors as the provider's input and output streams.
#include "Streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Failure.hpp"
#include <vona/Errno.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// The cause is taken from errno, so on entry errno must still hold the error of the call that
// failed.
[[noreturn]] void throwIOError(const char* pWhat)
{
    throw io::IOException(fromUtf8(std::string(pWhat) + ": " + systemErrorText(errno)));
}

} // namespace

DescriptorOutputStream::DescriptorOutputStream(int nDescriptor, std::unique_ptr<Progress> pProgress)
    : m_nDescriptor(nDescriptor)
    , m_pProgress(std::move(pProgress))
{
}

Any DescriptorOutputStream::queryInterface(const Type& rType)
{
    // The two stream interfaces are tried first; WeakObject answers for the rest.
    Any aAnswer = queryInterfaces(
        rType, static_cast<io::XOutputStream*>(this), static_cast<io::XStreamDescriptor*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DescriptorOutputStream::writeBytes(const Sequence<Int8>& rData)
{
    if (const int nError = writeAll(m_nDescriptor, rData.getConstArray(), rData.size())) {
        // Kept for good: from here on getDescriptor answers -1, and writeError tells the cause.
        m_nWriteError = nError;
        // throwIOError reads errno, while writeAll hands its error back as a result.
        errno = nError;
        throwIOError("write");
    }
    if (m_pProgress)
        m_pProgress->advance(rData.size());
}

// Nothing is buffered here, as writeBytes passes its data on before it returns.
void DescriptorOutputStream::flush() { }

// Ends the progress display only. The descriptor stays open, since this class never closes it.
void DescriptorOutputStream::closeOutput() { m_pProgress.reset(); }

Int32 DescriptorOutputStream::getDescriptor() { return m_nWriteError ? -1 : m_nDescriptor; }

void DescriptorOutputStream::bypassed(Int64 nBytes)
{
    if (m_pProgress)
        m_pProgress->advance(std::uint64_t(nBytes));
}

DescriptorInputStream::DescriptorInputStream(const std::string& rPath)
    : m_nDescriptor(rPath == "-" ? dup(STDIN_FILENO) : ::open(rPath.c_str(), O_RDONLY | O_CLOEXEC))
{
    auto failure = [&](int nError) {
        SystemError aError = rPath == "-" ? SystemError(nError, "read standard input")
                                          : SystemError(nError, "read", rPath);
        return Failure(
            EXIT_NOT_DONE, (nError == EISDIR ? aError.withCause("is a folder") : aError).text());
    };
    if (m_nDescriptor < 0)
        throw failure(errno);
    // Zeroed, so that after a failed fstat the mode matches neither a folder nor a regular file,
    // and the size below becomes 0.
    struct stat aStatus { };
    // A folder opens as any file does, and fails only at the first read.
    if (fstat(m_nDescriptor, &aStatus) == 0 && S_ISDIR(aStatus.st_mode)) {
        ::close(m_nDescriptor);
        // The descriptor is closed by hand before this, because a constructor that throws never
        // reaches its destructor.
        throw failure(EISDIR);
    }
    // Only a regular file has a size known beforehand; a pipe or terminal counts as 0.
    std::uint64_t nSize = S_ISREG(aStatus.st_mode) ? std::uint64_t(aStatus.st_size) : 0;
    m_pProgress = std::make_unique<Progress>("writing", nSize);
    if (nSize > 0) // read from start to end: the kernel may read ahead further
        ::posix_fadvise(m_nDescriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

DescriptorInputStream::~DescriptorInputStream()
{
    if (m_nDescriptor >= 0)
        ::close(m_nDescriptor);
}

Any DescriptorInputStream::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(
        rType, static_cast<io::XInputStream*>(this), static_cast<io::XStreamDescriptor*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// With bWhole it reads on until nBytes are there or the input ends; without, one successful read
// is enough. If 100 bytes are asked of a pipe that yields 40 and then 60, the first way returns
// 100, the second 40. At the end of input the result is 0.
Int32 DescriptorInputStream::readInto(Int8* pBuffer, Int32 nBytes, bool bWhole)
{
    // This also guards m_pProgress below, which closeInput resets together with the descriptor.
    if (m_nDescriptor < 0)
        throw io::NotConnectedException(u"the stream is closed");
    Int32 nDone = 0;
    while (nDone < nBytes) {
        ssize_t nRead
            = retryOnInterrupt(::read, m_nDescriptor, pBuffer + nDone, std::size_t(nBytes - nDone));
        if (nRead < 0)
            throwIOError("read");
        if (nRead == 0)
            break;
        nDone += Int32(nRead);
        if (!bWhole)
            break;
    }
    m_pProgress->advance(std::uint64_t(nDone));
    return nDone;
}

Int32 DescriptorInputStream::readBytes(Sequence<Int8>& rData, Int32 nBytesToRead)
{
    rData.realloc(nBytesToRead);
    Int32 nRead = readInto(rData.getArray(), nBytesToRead, true);
    // Cut to what arrived: with 4096 asked and 10 left, the caller gets a sequence of 10.
    rData.realloc(nRead);
    return nRead;
}

Int32 DescriptorInputStream::readSomeBytes(Sequence<Int8>& rData, Int32 nMaxBytes)
{
    rData.realloc(nMaxBytes);
    Int32 nRead = readInto(rData.getArray(), nMaxBytes, false);
    rData.realloc(nRead);
    return nRead;
}

void DescriptorInputStream::skipBytes(Int32 nBytesToSkip)
{
    Sequence<Int8> aDiscard;
    // Reading works on pipes too, where seeking would not. Input that ends early is no error here.
    readBytes(aDiscard, nBytesToSkip);
}

Int32 DescriptorInputStream::available() { return 0; }

Int32 DescriptorInputStream::getDescriptor() { return m_nDescriptor; }

void DescriptorInputStream::bypassed(Int64 nBytes)
{
    if (m_pProgress)
        m_pProgress->advance(std::uint64_t(nBytes));
}

void DescriptorInputStream::closeInput()
{
    if (m_nDescriptor >= 0)
        ::close(m_nDescriptor);
    // Marks the stream closed: reads are refused, and neither a second closeInput nor the
    // destructor closes the number again, which may by then belong to another file.
    m_nDescriptor = -1;
    m_pProgress.reset();
}

} // namespace vdesk

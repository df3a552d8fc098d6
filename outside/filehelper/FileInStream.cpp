// FileInStream: a file's bytes as a framework input stream.
#include "filehelper/FileInStream.hpp"

#include <vona/Errno.hpp>
#include <vona/SystemError.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

namespace {

// Serves reads from a 64 KiB buffer whose unread bytes lie between m_nBufferStart and
// m_nBufferEnd, so the descriptor's own offset is ahead of the caller's position by that many
// bytes. Reading, skipping and counting therefore deal with the buffered bytes first and with the
// file after them. A line ending in CR leaves m_bSkipLineFeed set, and the next read or skip drops
// the LF that may follow. The private helpers take no lock and rely on the public method calling
// them to hold the mutex.
constexpr std::size_t nBufferSize = 64 * 1024;

[[noreturn]] void throwError(const char* pWhat, int nError)
{
    throw io::IOException(fromUtf8(std::string(pWhat) + ": " + systemErrorText(nError)));
}

} // namespace

FileInStream::FileInStream(const std::string& rPath)
{
    // O_NONBLOCK keeps a pipe without writer from stalling the open; reads
    // are blocking again afterwards.
    m_nFd = ::open(rPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_nFd < 0) {
        m_nError = errno;
        return;
    }
    struct stat aStat;
    const bool bStat = ::fstat(m_nFd, &aStat) == 0;
    if (!bStat || S_ISDIR(aStat.st_mode)) {
        // The error is picked before close, which may change errno. A directory can be opened for
        // reading, so it has to be turned away here.
        m_nError = bStat ? EISDIR : errno;
        ::close(m_nFd);
        m_nFd = -1;
        return;
    }
    m_bRegular = S_ISREG(aStat.st_mode);
    m_nSizeAtOpen = aStat.st_size;
    if (m_bRegular) // read from start to end: the kernel may read ahead further
        ::posix_fadvise(m_nFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::fcntl(m_nFd, F_SETFL, ::fcntl(m_nFd, F_GETFL) & ~O_NONBLOCK);
}

FileInStream::~FileInStream()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool FileInStream::isOpen() const
{
    Guard aGuard(m_aMutex);
    return m_nFd >= 0;
}

int FileInStream::getError() const
{
    Guard aGuard(m_aMutex);
    return m_nError;
}

Any FileInStream::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<io::XInputStream*>(this),
        static_cast<XLineInputStream*>(this), static_cast<io::XStreamDescriptor*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void FileInStream::checkOpen() const
{
    if (m_nFd < 0)
        throw io::NotConnectedException(u"the file is not open");
}

void FileInStream::checkLength(Int32 nLength) const
{
    // Callers convert the length to std::size_t after this check; a negative one would become a
    // huge count.
    if (nLength < 0)
        throw io::IOException(u"negative length");
}

// Refills the buffer once; false at the end of the input.
bool FileInStream::fillBuffer()
{
    // May be called only when no unread bytes are left, as the refill starts at the front and
    // overwrites them.
    if (m_aBuffer.size() < nBufferSize)
        m_aBuffer.resize(nBufferSize);
    m_nBufferStart = 0;
    m_nBufferEnd = readInto(m_aBuffer.data(), m_aBuffer.size());
    return m_nBufferEnd > 0;
}

// One read from the file; 0 at the end.
std::size_t FileInStream::readInto(Int8* pTarget, std::size_t nSize)
{
    const ssize_t nRead = retryOnInterrupt(::read, m_nFd, pTarget, nSize);
    if (nRead < 0)
        throwError("read failed", errno);
    return static_cast<std::size_t>(nRead);
}

std::size_t FileInStream::takeBuffered(Int8* pTarget, std::size_t nSize)
{
    // Before the first refill the buffer has no storage; the return on 0 keeps memcpy from getting
    // its null pointer.
    const std::size_t nTaken = std::min(nSize, m_nBufferEnd - m_nBufferStart);
    if (nTaken == 0)
        return 0;
    std::memcpy(pTarget, m_aBuffer.data() + m_nBufferStart, nTaken);
    m_nBufferStart += nTaken;
    return nTaken;
}

void FileInStream::skipPendingLineFeed()
{
    if (!m_bSkipLineFeed)
        return;
    // Cleared before looking, so that the end of the input settles the matter too. For "a\r\nb"
    // the LF is dropped and reading goes on at b; for "a\rb" nothing is dropped.
    m_bSkipLineFeed = false;
    if (m_nBufferStart == m_nBufferEnd && !fillBuffer())
        return;
    if (m_aBuffer[m_nBufferStart] == '\n')
        ++m_nBufferStart;
}

Int32 FileInStream::readBytes(Sequence<Int8>& rData, Int32 nBytesToRead)
{
    Guard aGuard(m_aMutex);
    checkOpen();
    checkLength(nBytesToRead);
    skipPendingLineFeed();
    const std::size_t nWanted = static_cast<std::size_t>(nBytesToRead);
    Sequence<Int8> aData(nBytesToRead);
    Int8* pData = aData.getArray();
    std::size_t nDone = takeBuffered(pData, nWanted);
    // Short reads only make the loop go round again; it stops early just at the end of the input.
    // With 100000 bytes wanted and 10000 buffered, 90000 remain and are read directly; if that
    // yields 65536, the last 24464 come through the buffer.
    while (nDone < nWanted) {
        std::size_t nRead;
        if (nWanted - nDone >= nBufferSize) // large reads go straight to the caller's sequence
            nRead = readInto(pData + nDone, nWanted - nDone);
        else
            nRead = fillBuffer() ? takeBuffered(pData + nDone, nWanted - nDone) : 0;
        if (nRead == 0)
            break;
        nDone += nRead;
    }
    if (nDone < nWanted)
        aData.realloc(static_cast<Int32>(nDone));
    rData = aData;
    return static_cast<Int32>(nDone);
}

Int32 FileInStream::readSomeBytes(Sequence<Int8>& rData, Int32 nMaxBytesToRead)
{
    Guard aGuard(m_aMutex);
    checkOpen();
    checkLength(nMaxBytesToRead);
    skipPendingLineFeed();
    const std::size_t nWanted = static_cast<std::size_t>(nMaxBytesToRead);
    Sequence<Int8> aData(nMaxBytesToRead);
    std::size_t nDone = 0;
    // Unlike readBytes, this does not loop: buffered bytes are handed out at once, even if fewer
    // than asked for, so a pipe is not waited on while there is data. A request for 0 bytes does
    // not touch the file here.
    if (nWanted > 0 && m_nBufferStart == m_nBufferEnd && nWanted >= nBufferSize)
        nDone = readInto(aData.getArray(), nWanted);
    else if (nWanted > 0 && (m_nBufferStart < m_nBufferEnd || fillBuffer()))
        nDone = takeBuffered(aData.getArray(), nWanted);
    if (nDone < nWanted)
        aData.realloc(static_cast<Int32>(nDone));
    rData = aData;
    return static_cast<Int32>(nDone);
}

void FileInStream::skipBytes(Int32 nBytesToSkip)
{
    Guard aGuard(m_aMutex);
    checkOpen();
    checkLength(nBytesToSkip);
    skipPendingLineFeed();
    std::size_t nLeft = static_cast<std::size_t>(nBytesToSkip);
    const std::size_t nBuffered = std::min(nLeft, m_nBufferEnd - m_nBufferStart);
    // The descriptor already stands behind the buffered bytes, so they must not be part of the
    // seek: with 100 buffered and 250 to skip, the seek moves by 150.
    m_nBufferStart += nBuffered;
    nLeft -= nBuffered;
    if (nLeft == 0)
        return;
    if (m_bRegular) {
        // A seek may go beyond the end of a regular file without an error; the next read then
        // finds the end.
        if (::lseek(m_nFd, static_cast<off_t>(nLeft), SEEK_CUR) < 0)
            throwError("seek failed", errno);
        return;
    }
    while (nLeft > 0 && fillBuffer()) {
        // After a refill the unread part starts at 0, so m_nBufferEnd is its length and nTaken the
        // new start.
        const std::size_t nTaken = std::min(nLeft, m_nBufferEnd);
        m_nBufferStart = nTaken;
        nLeft -= nTaken;
    }
}

Int32 FileInStream::available()
{
    Guard aGuard(m_aMutex);
    checkOpen();
    long long nAvailable = static_cast<long long>(m_nBufferEnd - m_nBufferStart);
    // The pending LF will be dropped by the next read, so it does not count as available.
    if (m_bSkipLineFeed && m_nBufferStart < m_nBufferEnd && m_aBuffer[m_nBufferStart] == '\n')
        --nAvailable;
    struct stat aStat;
    // Only a regular file has a size to compare with; for a pipe the buffered bytes alone are
    // counted. The size is asked for anew, so a file that has grown since the open is seen.
    const off_t nOffset = m_bRegular ? ::lseek(m_nFd, 0, SEEK_CUR) : -1;
    if (nOffset >= 0 && ::fstat(m_nFd, &aStat) == 0 && aStat.st_size > nOffset)
        nAvailable += aStat.st_size - nOffset;
    // Capped to fit the result: with 3 GiB left the answer is 2147483647.
    return static_cast<Int32>(std::min<long long>(nAvailable, INT32_MAX));
}

void FileInStream::closeInput()
{
    Guard aGuard(m_aMutex);
    if (m_nFd >= 0)
        ::close(m_nFd);
    // Makes later reads fail in checkOpen and keeps a second closeInput or the destructor from
    // closing a descriptor number that may be in use again.
    m_nFd = -1;
    // Assigning a new vector gives the memory back, which clear() would not.
    m_aBuffer = std::vector<Int8>();
    m_nBufferStart = m_nBufferEnd = 0;
}

Sequence<Int8> FileInStream::readLine()
{
    Guard aGuard(m_aMutex);
    checkOpen();
    skipPendingLineFeed();
    std::vector<Int8> aLine;
    // Tells an empty line, returned as a single NUL, from the end of the input, returned as an
    // empty sequence.
    bool bAny = false;
    while (m_nBufferStart < m_nBufferEnd || fillBuffer()) {
        bAny = true;
        const Int8* pStart = m_aBuffer.data() + m_nBufferStart;
        const Int8* pEnd = m_aBuffer.data() + m_nBufferEnd;
        const Int8* pBreak
            = std::find_if(pStart, pEnd, [](Int8 c) { return c == '\n' || c == '\r'; });
        // A line longer than the buffer is gathered here over several refills.
        aLine.insert(aLine.end(), pStart, pBreak);
        m_nBufferStart = static_cast<std::size_t>(pBreak - m_aBuffer.data());
        if (pBreak == pEnd)
            continue;
        ++m_nBufferStart;
        // Whether an LF follows a CR may only show with the next read.
        m_bSkipLineFeed = *pBreak == '\r';
        break;
    }
    if (!bAny)
        return Sequence<Int8>();
    aLine.push_back(0);
    return Sequence<Int8>(std::move(aLine));
}

Int32 FileInStream::getDescriptor()
{
    Guard aGuard(m_aMutex);
    // The descriptor is given out only while its offset is the caller's position; otherwise
    // whoever reads from it would miss the buffered bytes or see the pending LF.
    const bool bBuffered = m_nBufferStart < m_nBufferEnd || m_bSkipLineFeed;
    return bBuffered ? -1 : m_nFd;
}

// Nothing to record: reads through the descriptor move the kernel's offset, which available() and
// skipBytes() use directly.
void FileInStream::bypassed(Int64) { }

} // namespace com::kel::vona::hierarchy

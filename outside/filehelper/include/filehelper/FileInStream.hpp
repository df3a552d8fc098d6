#pragma once

#include <string>
#include <vector>

#include <com/kel/vona/hierarchy.hpp>
#include <com/kel/vona/io.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

// Reads a file as a byte stream and, for text formats, line by line. Lines
// end at LF, CR LF or a lone CR; a last line without terminator is still
// delivered. Each line comes without its terminator and ended by a zero
// byte, so a blank line is a single zero byte and an empty sequence means
// the end of the input.
class FileInStream final : public WeakObject,
                           public io::XInputStream,
                           public XLineInputStream,
                           public io::XStreamDescriptor {
public:
    explicit FileInStream(const std::string& rPath);
    ~FileInStream() override;

    // Whether the file is open; right after construction, whether opening
    // worked. getError() then tells why not (ENOENT, EACCES, EISDIR...).
    bool isOpen() const;
    int getError() const;
    // What was opened: a regular file (not a pipe or a device), and its size then.
    bool isRegularFile() const { return m_bRegular; }
    Int64 getSizeAtOpen() const { return m_nSizeAtOpen; }

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Int32 readBytes(Sequence<Int8>& rData, Int32 nBytesToRead) override;
    Int32 readSomeBytes(Sequence<Int8>& rData, Int32 nMaxBytesToRead) override;
    void skipBytes(Int32 nBytesToSkip) override;
    Int32 available() override;
    // Closing twice is harmless; any other call afterwards throws
    // io::NotConnectedException.
    void closeInput() override;

    Sequence<Int8> readLine() override;

    // -1 while read-ahead of readLine waits in the buffer.
    Int32 getDescriptor() override;
    void bypassed(Int64 nBytes) override;

private:
    void checkOpen() const;
    void checkLength(Int32 nLength) const;
    bool fillBuffer();
    std::size_t readInto(Int8* pTarget, std::size_t nSize);
    std::size_t takeBuffered(Int8* pTarget, std::size_t nSize);
    void skipPendingLineFeed();

    mutable Mutex m_aMutex;
    int m_nFd = -1;
    int m_nError = 0;
    bool m_bRegular = false;
    Int64 m_nSizeAtOpen = 0;
    std::vector<Int8> m_aBuffer;
    std::size_t m_nBufferStart = 0;
    std::size_t m_nBufferEnd = 0;
    // The last line ended with CR: an LF right after it belongs to it.
    bool m_bSkipLineFeed = false;
};

} // namespace com::kel::vona::hierarchy

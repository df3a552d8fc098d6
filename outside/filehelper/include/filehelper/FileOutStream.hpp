#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include <com/kel/vona/io.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

namespace filehelper {
class TemporaryLock;
}

// Writes a file so that it is replaced whole or not at all: the data goes
// into a new temporary file beside the target (".vona-tmp-...", created
// exclusively), which closeOutput puts on disk and renames over the target.
// The target keeps its permission bits (a new one gets 0666 less the umask);
// a link is written through, not replaced, where the kernel lets this user
// follow it. Released without closeOutput, or
// after a failed write, the temporary file goes and the target stays as it
// was. Temporary files that crashed writers left in the folder are removed
// when the next one starts; one still being written is left alone, and so
// is anything not made by a writer (it has no lock file of ours).
class FileOutStream final : public WeakObject,
                            public io::XOutputStream,
                            public io::XStreamDescriptor {
public:
    explicit FileOutStream(const std::string& rPath);
    ~FileOutStream() override;

    // Whether the stream accepts data; right after construction, whether it
    // could be opened. getError() then tells why not (ENOENT, EACCES, ...).
    bool isOpen() const;
    int getError() const;

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    // Failures throw io::IOException and leave the target untouched; after
    // one, and after closeOutput, writes throw io::NotConnectedException.
    void writeBytes(const Sequence<Int8>& rData) override;
    void flush() override;
    // Closing a committed stream again is harmless.
    void closeOutput() override;

    // The temporary file's descriptor while the stream is open.
    Int32 getDescriptor() override;
    void bypassed(Int64 nBytes) override;

private:
    enum class State { NotOpened, Open, Committed, Failed };

    int openTarget(const std::string& rPath);
    void commit();
    [[noreturn]] void fail(int nError, const char* pWhat);
    void discardTemporary();
    void removeMadeTarget();
    void wrote(Int64 nBytes);

    mutable Mutex m_aMutex;
    State m_eState = State::NotOpened;
    int m_nError = 0;
    int m_nDirFd = -1;
    int m_nFd = -1;
    Int64 m_nWritten = 0;
    Int64 m_nWriteBackFrom = 0;
    std::string m_aTargetName;
    // The inode of the empty target made through a dangling link, else 0.
    ino_t m_nMadeTarget = 0;
    std::unique_ptr<filehelper::TemporaryLock> m_pLock;
};

} // namespace com::kel::vona::hierarchy

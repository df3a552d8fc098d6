#pragma once

namespace com::kel::vona {

// Owns one open file descriptor and closes it on destruction.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int nFd)
        : m_nFd(nFd)
    {
    }
    FileDescriptor(FileDescriptor&& rOther) noexcept;
    FileDescriptor& operator=(FileDescriptor&& rOther) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return m_nFd; }
    bool valid() const { return m_nFd >= 0; }
    // Closes now and returns 0 or the error number of close, which for a
    // written file can be the first report of a failed write.
    int close();
    // Gives the descriptor up to the caller, who closes it.
    int release();

private:
    int m_nFd = -1;
};

} // namespace com::kel::vona

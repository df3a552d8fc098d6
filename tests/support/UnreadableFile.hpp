#pragma once

#include <string>

namespace com::kel::vona::test {

// A file that the copying thread cannot read, also when the tests run as
// root: the file has no permission bits, and while this lives the calling
// thread (capabilities are the thread's own) gives up root's right to read
// and search past them. made() is false where that cannot be arranged.
class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& rPath);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool made() const { return m_bMade; }

private:
    bool m_bMade = false;
    bool m_bOverrideDropped = false;
};

} // namespace com::kel::vona::test

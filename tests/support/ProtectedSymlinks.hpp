#pragma once

#include <string>

namespace com::kel::vona::test {

// The kernel's protection of sticky folders (fs.protected_symlinks: a link in a sticky
// world-writable folder is followed only by its owner or the folder's) on for as long as this
// lives, as most systems have it; on() is false where it cannot be had.
class ProtectedSymlinks {
public:
    ProtectedSymlinks();
    ~ProtectedSymlinks();
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;

    bool on() const { return m_bOn; }

private:
    std::string m_aWas;
    bool m_bOn = false;
};

} // namespace com::kel::vona::test

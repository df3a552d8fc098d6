#pragma once

#include <string>

namespace com::kel::vona::test {

// A new folder in /dev/shm when that is another file system than rBeside, removed with all it
// holds when this goes; path() is empty where there is no such file system.
class OtherFileSystemFolder {
public:
    explicit OtherFileSystemFolder(const std::string& rBeside);
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    const std::string& path() const { return m_aPath; }

private:
    std::string m_aPath;
};

} // namespace com::kel::vona::test

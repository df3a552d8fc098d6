#pragma once

#include <map>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace com::kel::vona::test {

// A private temporary folder for one test. While it lives, HOME, the XDG
// directories and the table of mounted volumes that the trash lists
// ($VONA_MOUNT_TABLE, root() + "/mountinfo", missing until a test writes it)
// point into it, so no test ever sees the real home directory or a volume's trash;
// the old values come back and the folder is removed when it goes.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return m_aRoot; }
    const std::string& home() const { return m_aHome; }
    // root() + "/" + relative
    std::string path(const std::string& rRelative) const;

    // Writes a file (creating its parent folders) and returns its path.
    std::string writeFile(const std::string& rRelative, const std::string& rContents) const;
    // Creates a folder and its parents and returns its path.
    std::string makeDir(const std::string& rRelative) const;
    std::string readFile(const std::string& rRelative) const;
    // Adds the kernel's line for the volume mounted at rTop to the table of mounted volumes.
    void showVolume(const std::string& rTop) const;

private:
    void setEnv(const char* pName, const std::string& rValue);

    std::string m_aRoot;
    std::string m_aHome;
    std::map<std::string, std::optional<std::string>> m_aSavedEnv;
};

// The whole contents of any file ("" when it cannot be read).
std::string fileBytes(const std::string& rPath);

// The status of a path that must exist (a failed expectation otherwise).
struct stat lstatOf(const std::string& rPath);

} // namespace com::kel::vona::test

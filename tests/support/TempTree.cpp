// A private temporary folder for one test, with HOME and XDG pointed into it.
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace com::kel::vona::test {

namespace fs = std::filesystem;

// Gives a test its own folder tree and points the environment variables for home, XDG folders and
// mount table into it. The constructor makes the folder and redirects the variables through
// setEnv, which saves each old value first; the destructor puts the values back and deletes the
// tree. The file helpers take paths relative to the root. Because the environment belongs to the
// whole process, child processes started meanwhile inherit the redirection.
TempTree::TempTree()
{
    std::string aTemplate = (fs::temp_directory_path() / "vona-test-XXXXXX").string();
    if (!mkdtemp(aTemplate.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_aRoot = aTemplate;
    m_aHome = makeDir("home");
    setEnv("HOME", m_aHome);
    setEnv("XDG_CONFIG_HOME", makeDir("home/.config"));
    setEnv("XDG_DATA_HOME", makeDir("home/.local/share"));
    setEnv("XDG_CACHE_HOME", makeDir("home/.cache"));
    setEnv("XDG_RUNTIME_DIR", makeDir("runtime"));
    // The desktop's trash layout lists the trash of every mounted volume: a test sees only the
    // volumes it writes into this table, never a user's own.
    setEnv("VONA_MOUNT_TABLE", path("mountinfo"));
}

TempTree::~TempTree()
{
    // An empty optional means the variable was not set before, so it is removed again instead of
    // being left as an empty string.
    for (const auto& [aName, aValue] : m_aSavedEnv) {
        if (aValue)
            setenv(aName.c_str(), aValue->c_str(), 1);
        else
            unsetenv(aName.c_str());
    }
    // The error code overloads keep the file system calls from throwing out of the destructor.
    std::error_code aError;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = fs::recursive_directory_iterator(m_aRoot, aError);
         !aError && it != fs::recursive_directory_iterator(); it.increment(aError)) {
        // Links are skipped because changing permissions through one would alter its target,
        // perhaps outside the tree. Each folder is opened up before increment() descends into it.
        if (it->is_directory(aError) && !it->is_symlink(aError))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, aError);
    }
    fs::remove_all(m_aRoot, aError);
}

void TempTree::setEnv(const char* pName, const std::string& rValue)
{
    // The first call for a name saves its value; a later call must not replace that with one of
    // the test's own.
    if (!m_aSavedEnv.count(pName)) {
        const char* pOld = getenv(pName);
        m_aSavedEnv[pName] = pOld ? std::optional<std::string>(pOld) : std::nullopt;
    }
    setenv(pName, rValue.c_str(), 1);
}

std::string TempTree::path(const std::string& rRelative) const { return m_aRoot + "/" + rRelative; }

void TempTree::showVolume(const std::string& rTop) const
{
    std::ifstream aKernel("/proc/self/mountinfo");
    std::ofstream aTable(path("mountinfo"), std::ios::app);
    for (std::string aLine; std::getline(aKernel, aLine);) {
        // "id parent major:minor root mountpoint ..."
        std::istringstream aFields(aLine);
        std::string aField, aMountPoint;
        // Stops after the fifth field: "36 35 98:0 / /mnt rw" leaves "/mnt" in aMountPoint.
        for (int i = 0; i < 5 && aFields >> aField; ++i)
            aMountPoint = aField;
        if (aMountPoint == rTop)
            aTable << aLine << "\n";
    }
}

std::string TempTree::writeFile(const std::string& rRelative, const std::string& rContents) const
{
    fs::path aPath = path(rRelative);
    fs::create_directories(aPath.parent_path());
    std::ofstream aOut(aPath, std::ios::binary | std::ios::trunc);
    aOut << rContents;
    if (!aOut)
        throw std::runtime_error("cannot write " + aPath.string());
    return aPath.string();
}

std::string TempTree::makeDir(const std::string& rRelative) const
{
    fs::path aPath = path(rRelative);
    fs::create_directories(aPath);
    return aPath.string();
}

std::string TempTree::readFile(const std::string& rRelative) const
{
    return fileBytes(path(rRelative));
}

std::string fileBytes(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aContents;
    aContents << aIn.rdbuf();
    return aContents.str();
}

struct stat lstatOf(const std::string& rPath)
{
    struct stat aStat { };
    EXPECT_EQ(::lstat(rPath.c_str(), &aStat), 0) << rPath;
    return aStat;
}

} // namespace com::kel::vona::test

/*
 * Sets up trash tests with a temporary folder, a fake configuration that names it as the trash
 * place, and a fake broker. The TrashTest constructor must offer both services before it asks for
 * the trash directory, since the first answer holds for the whole process. Later fixtures in that
 * process therefore share the folder and whatever earlier tests left in it.
 */
#pragma once

// The trash directory is fixed at its first use in a process, so each trash
// suite configures it once, below a folder that lives as long as the process.

#include "provider/content/ContentFixture.hpp"
#include "support/FakeConfiguration.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace com::kel::vona::test {

class TrashBase {
public:
    // A new folder below rParent, removed when the process ends.
    static const std::string& below(const std::string& rParent)
    {
        // The static is built by the first call alone; a later call with another parent still gets
        // the first folder.
        static TrashBase aBase(rParent);
        return aBase.m_aPath;
    }
    ~TrashBase()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code aError;
        std::filesystem::remove_all(m_aPath, aError);
    }

private:
    explicit TrashBase(const std::string& rParent)
    {
        // mkdtemp overwrites the X's in place, so it needs a writable string; on failure m_aPath
        // stays empty.
        std::string aTemplate = rParent + "/vona-trash-XXXXXX";
        if (::mkdtemp(aTemplate.data()))
            m_aPath = aTemplate;
    }
    std::string m_aPath;
};

class TrashTest : public ContentTest {
protected:
    explicit TrashTest(
        const std::string& rTrashParent = std::filesystem::temp_directory_path().string())
    {
        m_aBase = TrashBase::below(rTrashParent);
        Reference<FakeConfiguration> xConfiguration = new FakeConfiguration;
        xConfiguration->m_xRoot->createKey(u"Directories")
            ->createKey(u"Trash-Dir")
            ->setStringValue(u16(m_aBase));
        m_xServices->offer(u"com.kel.vona.config.SpecialConfigManager",
            Reference<lang::XInterface>(
                Reference<registry::XSimpleRegistry>(xConfiguration.get())));
        m_xServices->offer(aBrokerName, Reference<lang::XInterface>(m_xBroker, Query));
        m_aTrashDir = toUtf8(SuperRootContent::getTrashDir());
    }

    std::string trashPathOf(const std::string& rPath) const { return m_aTrashDir + rPath; }

    static bool exists(const std::string& rPath)
    {
        // lstat does not follow links, so a dangling symbolic link still counts as existing.
        struct stat aStat;
        return ::lstat(rPath.c_str(), &aStat) == 0;
    }
    static std::string contents(const std::string& rPath)
    {
        std::ifstream aIn(rPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(aIn), {});
    }

    std::string m_aBase;
    std::string m_aTrashDir;
    Reference<FakeBroker> m_xBroker = new FakeBroker;
};

inline constexpr Int32 nDelete = 4, nUndelete = 11;

} // namespace com::kel::vona::test

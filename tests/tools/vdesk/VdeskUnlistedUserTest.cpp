// A uid without an account (as a container runs one) with HOME set: every part of the desktop
// lives in HOME, the top node's home and both ends of the trash alike.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

// Runs vdesk under a uid that has no account entry and checks that it finds its home through the
// environment. The fixture gives a private tree to that uid, and run() passes HOME and the XDG
// folders to each command. One test looks at the top of the tree; the other trashes, lists and
// restores a single file, each step building on the one before. Where the uid cannot be used, the
// tests are skipped.
constexpr uid_t UNLISTED_USER = 54321;

std::string contentsOf(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

bool contains(const std::string& rText, const std::string& rPart)
{
    return rText.find(rPart) != std::string::npos;
}

class VdeskUnlistedUserTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || ::getpwuid(UNLISTED_USER))
            GTEST_SKIP() << "needs root and a uid without an account";
        m_aTree.writeFile("home/doc.txt", "notes\n");
        // The walk does not yield the root itself, hence the separate chown() after it. lchown()
        // changes a link, not what it points at.
        for (const auto& rEntry : fs::recursive_directory_iterator(m_aTree.root()))
            ::lchown(rEntry.path().c_str(), UNLISTED_USER, UNLISTED_USER);
        ::chown(m_aTree.root().c_str(), UNLISTED_USER, UNLISTED_USER);
        // A trial run, made after the change of owner, so that an unusable client skips the tests
        // instead of failing them.
        if (run({ "--version" }).nExit != 0)
            GTEST_SKIP() << "a uid without an account cannot run the built client here";
    }

    // vdesk as that uid, with the tree's HOME and XDG folders.
    VdeskResult run(const std::vector<std::string>& rArguments) const
    {
        return runVdeskAs(std::to_string(UNLISTED_USER),
            { "HOME=" + m_aTree.home(), "XDG_CONFIG_HOME=" + m_aTree.path("home/.config"),
                "XDG_DATA_HOME=" + m_aTree.path("home/.local/share") },
            rArguments);
    }

    TempTree m_aTree;
};

TEST_F(VdeskUnlistedUserTest, TheTopNodesHomeIsHome)
{
    const VdeskResult aTree = run({ "tree", "--depth", "1" });
    EXPECT_EQ(aTree.nExit, 0) << aTree.aErr;
    EXPECT_TRUE(contains(aTree.aOut, "file://" + m_aTree.home() + "\n")) << aTree.aOut;
}

TEST_F(VdeskUnlistedUserTest, TheTrashIsInHomeForTheProviderAndTheBrokerAlike)
{
    const std::string aDoc = m_aTree.path("home/doc.txt");
    // The place in the trash is the trash folder followed by the file's whole absolute path.
    const std::string aTrashed = m_aTree.home() + "/.qv-fsys-trash" + aDoc;
    const VdeskResult aRemoval = run({ "rm", "--trash", aDoc });
    EXPECT_EQ(aRemoval.nExit, 0) << aRemoval.aErr;
    EXPECT_TRUE(fs::exists(aTrashed));
    const VdeskResult aListing = run({ "trash" });
    EXPECT_EQ(aListing.nExit, 0) << aListing.aErr;
    EXPECT_TRUE(contains(aListing.aOut, "file://" + aTrashed)) << aListing.aOut;
    const VdeskResult aRestore = run({ "restore", aDoc });
    EXPECT_EQ(aRestore.nExit, 0) << aRestore.aErr;
    EXPECT_EQ(contentsOf(aDoc), "notes\n");
}

} // namespace

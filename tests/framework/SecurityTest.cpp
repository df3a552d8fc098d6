// The account name reported for the effective user.
#include <gtest/gtest.h>

#include "support/SavedEnvironment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <vona/Security.hpp>
#include <vona/Strings.hpp>

using namespace com::kel::vona;

// Checks that getUserName reports the account of the effective uid, whatever USER and LOGNAME
// claim, by running it under several settings of both variables.
TEST(SecurityTest, NamesTheAccountOfTheEffectiveUser)
{
    const passwd* pOwn = ::getpwuid(::geteuid());
    if (!pOwn)
        GTEST_SKIP() << "the effective uid has no account here";
    // Copied at once, because the next passwd lookup may overwrite the storage this pointer refers
    // to.
    std::string aOwn = pOwn->pw_name;
    const passwd* pNobody = ::getpwnam("nobody");
    // An existing account of another uid is the harder case; the made-up name stands in where
    // "nobody" is missing or is the current user.
    std::string aForeign = pNobody && pNobody->pw_uid != ::geteuid() ? "nobody" : "no-such-user-x";

    struct Case {
        const char* pUser;
        const char* pLogName;
    };
    // Names that are not an account of this uid must not be believed.
    const Case aCases[] = { { nullptr, nullptr }, { "no-such-user-x", nullptr },
        { aForeign.c_str(), aOwn.c_str() }, { aOwn.c_str(), "no-such-user-x" }, { "", "" } };
    test::SavedEnvironment aRestore({ "USER", "LOGNAME" });
    for (const Case& rCase : aCases) {
        test::SavedEnvironment::set("USER", rCase.pUser);
        test::SavedEnvironment::set("LOGNAME", rCase.pLogName);
        // Preset so that a call that returns true without writing the name is caught.
        String aName = u"unchanged";
        EXPECT_TRUE(getUserName(aName));
        EXPECT_EQ(toUtf8(aName), aOwn) << (rCase.pUser ? rCase.pUser : "-") << " / "
                                       << (rCase.pLogName ? rCase.pLogName : "-");
    }
}

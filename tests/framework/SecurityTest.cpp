#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "vona/Security.hpp"
#include "vona/Strings.hpp"

using namespace com::kel::vona;

namespace {

class UserEnvironment {
public:
    UserEnvironment()
    {
        for (int i = 0; i < 2; ++i)
            if (const char* pValue = std::getenv(NAMES[i]))
                m_aSaved[i] = pValue;
    }
    ~UserEnvironment()
    {
        for (int i = 0; i < 2; ++i)
            set(NAMES[i], m_aSaved[i] ? m_aSaved[i]->c_str() : nullptr);
    }
    static void set(const char* pName, const char* pValue)
    {
        if (pValue)
            ::setenv(pName, pValue, 1);
        else
            ::unsetenv(pName);
    }
    static constexpr const char* NAMES[2] = { "USER", "LOGNAME" };

private:
    std::optional<std::string> m_aSaved[2];
};

} // namespace

TEST(SecurityTest, NamesTheAccountOfTheEffectiveUser)
{
    const passwd* pOwn = ::getpwuid(::geteuid());
    if (!pOwn)
        GTEST_SKIP() << "the effective uid has no account here";
    std::string aOwn = pOwn->pw_name;
    const passwd* pNobody = ::getpwnam("nobody");
    std::string aForeign = pNobody && pNobody->pw_uid != ::geteuid() ? "nobody" : "no-such-user-x";

    struct Case {
        const char* pUser;
        const char* pLogName;
    };
    // Names that are not an account of this uid must not be believed.
    const Case aCases[] = { { nullptr, nullptr }, { "no-such-user-x", nullptr },
        { aForeign.c_str(), aOwn.c_str() }, { aOwn.c_str(), "no-such-user-x" }, { "", "" } };
    UserEnvironment aRestore;
    for (const Case& rCase : aCases) {
        UserEnvironment::set("USER", rCase.pUser);
        UserEnvironment::set("LOGNAME", rCase.pLogName);
        String aName = u"unchanged";
        EXPECT_TRUE(getUserName(aName));
        EXPECT_EQ(toUtf8(aName), aOwn) << (rCase.pUser ? rCase.pUser : "-") << " / "
                                       << (rCase.pLogName ? rCase.pLogName : "-");
    }
}

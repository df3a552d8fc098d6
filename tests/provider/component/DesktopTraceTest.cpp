// The trace hook writes only when asked to through the environment.
#include "component/DesktopTrace.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace com::kel::vona::hierarchy {
namespace {

// Runs the hook with the variable unset, empty and filled, captures standard error each time, and
// shows that being set is what counts, not the value.
TEST(DesktopTraceTest, WritesToStandardErrorOnlyWhileVonaTraceIsSet)
{
    const char* pSaved = std::getenv("VONA_TRACE");
    // The text is copied because the pointer from getenv may no longer hold once the variable is
    // changed.
    const std::optional<std::string> aSaved
        = pSaved ? std::optional<std::string>(pSaved) : std::nullopt;
    struct Case {
        const char* pValue; // nullptr: unset
        std::string aExpected;
    } const aCases[] = { { nullptr, "" }, { "", "seen 7\n" }, { "1", "seen 7\n" } };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pValue ? rCase.pValue : "unset");
        if (rCase.pValue)
            ::setenv("VONA_TRACE", rCase.pValue, 1);
        else
            ::unsetenv("VONA_TRACE");
        ::testing::internal::CaptureStderr();
        desktopTrace("seen %d\n", 7);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), rCase.aExpected);
    }
    // Puts the variable back, keeping the difference between empty and unset, which matters to the
    // hook.
    if (aSaved)
        ::setenv("VONA_TRACE", aSaved->c_str(), 1);
    else
        ::unsetenv("VONA_TRACE");
}

} // namespace
} // namespace com::kel::vona::hierarchy

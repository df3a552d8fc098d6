// Kernel notification events gathered per watch: when a watch is due, and
// what its update is given.
#include "content/DesktopKernelChanges.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopKernelChanges;
using hierarchy::DirectoryChanges;
using Clock = DesktopKernelChanges::Clock;

constexpr auto aWindow = std::chrono::microseconds(3000);
constexpr int nWatch = 7;

// Events as one read of the descriptor gives them.
class EventBuffer {
public:
    EventBuffer& add(std::uint32_t nMask, const std::string& rName, std::uint32_t nCookie = 0)
    {
        inotify_event aEvent {};
        aEvent.wd = nWatch;
        aEvent.mask = nMask;
        aEvent.cookie = nCookie;
        // Names are padded with zeros, as the kernel pads them.
        aEvent.len = std::uint32_t((rName.size() / 16 + 1) * 16);
        const std::size_t nAt = m_aBytes.size();
        m_aBytes.resize(nAt + sizeof aEvent + aEvent.len, '\0');
        std::memcpy(m_aBytes.data() + nAt, &aEvent, sizeof aEvent);
        std::memcpy(m_aBytes.data() + nAt + sizeof aEvent, rName.data(), rName.size());
        return *this;
    }
    EventBuffer& creates(int nCount, const std::string& rPrefix)
    {
        for (int i = 0; i < nCount; ++i)
            add(IN_CREATE, rPrefix + std::to_string(i));
        return *this;
    }
    void into(DesktopKernelChanges& rChanges, Clock::time_point aNow) const
    {
        rChanges.addEvents(m_aBytes.data(), m_aBytes.size(), aNow);
    }

private:
    std::vector<char> m_aBytes;
};

// A burst that goes on waits longer after each of its updates, up to a
// bound, so that a long burst reads its folder a few times, not once a
// window. When it stops, its last update comes a window after its last
// event, and the folder's next change is due at once again.
TEST(KernelChangesTest, ABurstWaitsLongerAfterEachOfItsUpdatesUntilItStops)
{
    DesktopKernelChanges aChanges(aWindow);
    const auto aStep = aWindow / 2;
    Clock::time_point aNow {};
    Clock::time_point aLastUpdate = aNow;
    std::vector<long> aWaits; // in steps, between one update and the next
    for (int nStep = 0; aWaits.size() < 6; ++nStep, aNow += aStep) {
        EventBuffer().creates(20, "f" + std::to_string(nStep) + "-").into(aChanges, aNow);
        if (!aChanges.takeDue(aNow).empty()) {
            aWaits.push_back(long((aNow - aLastUpdate) / aStep));
            aLastUpdate = aNow;
        }
    }
    EXPECT_EQ(aWaits, (std::vector<long> { 0, 2, 4, 8, 16, 16 }));

    EventBuffer().add(IN_CREATE, "last").into(aChanges, aNow);
    EXPECT_EQ(aChanges.nextDue(), aNow + aWindow);
    aNow += aWindow;
    ASSERT_EQ(aChanges.takeDue(aNow).size(), 1u);
    aNow += aWindow * 2;
    EXPECT_TRUE(aChanges.takeDue(aNow).empty());
    EventBuffer().add(IN_CREATE, "single").into(aChanges, aNow);
    EXPECT_EQ(aChanges.nextDue(), aNow);
}

// What comes during a wait is gathered: the update after it has every name.
TEST(KernelChangesTest, AnUpdateAfterAWaitHasEveryNameOfTheBurst)
{
    DesktopKernelChanges aChanges(aWindow);
    const Clock::time_point aStart {};
    EventBuffer().creates(10, "a").into(aChanges, aStart);
    ASSERT_EQ(aChanges.takeDue(aStart).size(), 1u);
    EventBuffer().creates(10, "b").into(aChanges, aStart + aWindow / 3);
    EventBuffer().creates(10, "c").into(aChanges, aStart + aWindow / 2);
    EXPECT_TRUE(aChanges.takeDue(aStart + aWindow / 2).empty());
    const auto aDue = aChanges.takeDue(aStart + aWindow);
    ASSERT_EQ(aDue.size(), 1u);
    EXPECT_EQ(aDue[0].first, nWatch);
    EXPECT_TRUE(aDue[0].second.bEntries);
    EXPECT_EQ(aDue[0].second.aNames.size(), 20u);
}

// A name that arrives in the same update as its writes is read whole by
// the folder's update: its own changes are not compared again. One that
// arrived in an earlier update keeps them: its writes came after it was read.
TEST(KernelChangesTest, OwnChangesOfANameThatArrivesWithThemAreLeftOut)
{
    struct Case {
        const char* pWhat;
        bool bArrivedBefore;
        std::vector<std::string> aOwnNames;
    };
    const Case aCases[] = {
        { "created and written together", false, { "other" } },
        { "written after its creation was taken", true, { "new", "other" } },
    };
    for (const Case& rCase : aCases) {
        DesktopKernelChanges aChanges(aWindow);
        const Clock::time_point aNow {};
        EventBuffer().add(IN_CREATE, "new").into(aChanges, aNow);
        if (rCase.bArrivedBefore) {
            ASSERT_EQ(aChanges.takeDue(aNow).size(), 1u) << rCase.pWhat;
        }
        EventBuffer()
            .add(IN_MODIFY, "new")
            .add(IN_CLOSE_WRITE, "new")
            .add(IN_ATTRIB, "other")
            .into(aChanges, aNow);
        std::vector<std::string> aOwnNames;
        for (const auto& [nDueWatch, rChanges] : aChanges.takeDue(aNow)) {
            EXPECT_EQ(nDueWatch, nWatch);
            if (rChanges.bEntries)
                continue;
            for (const auto& rName : rChanges.aNames)
                aOwnNames.push_back(rName.first);
        }
        EXPECT_EQ(aOwnNames, rCase.aOwnNames) << rCase.pWhat;
    }
}

// While a watch's entries wait out a burst, its own changes wait with them:
// the new file's write is not compared before the file is reported.
TEST(KernelChangesTest, OwnChangesWaitForTheEntriesOfTheirWatch)
{
    DesktopKernelChanges aChanges(aWindow);
    const Clock::time_point aStart {};
    EventBuffer().creates(20, "f").add(IN_CLOSE_WRITE, "old").into(aChanges, aStart);
    ASSERT_EQ(aChanges.takeDue(aStart).size(), 2u);
    const Clock::time_point aSoon = aStart + aWindow / 3;
    EventBuffer()
        .add(IN_CREATE, "late")
        .add(IN_CLOSE_WRITE, "late")
        .add(IN_ATTRIB, "old")
        .into(aChanges, aSoon);
    EXPECT_EQ(aChanges.nextDue(), aStart + aWindow);
    EXPECT_TRUE(aChanges.takeDue(aSoon).empty());
    const auto aDue = aChanges.takeDue(aStart + aWindow);
    ASSERT_EQ(aDue.size(), 2u);
    EXPECT_TRUE(aDue[0].second.bEntries);
    EXPECT_FALSE(aDue[1].second.bEntries);
    ASSERT_EQ(aDue[1].second.aNames.size(), 1u);
    EXPECT_EQ(aDue[1].second.aNames.begin()->first, "old");
}

} // namespace
} // namespace com::kel::vona::test

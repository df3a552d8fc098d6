// The vocabulary lives while any content does: contents come and go on many
// threads at once, and the one vocabulary stays until the last has gone.
#include "component/DesktopVocabulary.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopVocabulary;

TEST(VocabularyLifetimeConcurrencyTest, LivesFromTheFirstContentToTheLast)
{
    ASSERT_EQ(DesktopVocabulary::find(), nullptr);
    DesktopVocabulary::holdForContent();
    const std::shared_ptr<DesktopVocabulary> pFirst = DesktopVocabulary::find();
    ASSERT_NE(pFirst, nullptr);
    DesktopVocabulary::holdForContent();
    DesktopVocabulary::releaseForContent();
    EXPECT_EQ(DesktopVocabulary::find(), pFirst);
    DesktopVocabulary::releaseForContent();
    // A caller's own reference keeps it, not the count.
    EXPECT_EQ(DesktopVocabulary::find(), pFirst);
}

TEST(VocabularyLifetimeConcurrencyTest, GoesWithTheLastContentWhoeverReleasesIt)
{
    ASSERT_EQ(DesktopVocabulary::find(), nullptr);
    // Held throughout: the many comings and goings keep the same one.
    DesktopVocabulary::holdForContent();
    const std::weak_ptr<DesktopVocabulary> pKept = DesktopVocabulary::find();
    std::vector<std::thread> aThreads;
    for (int nThread = 0; nThread < 6; ++nThread) {
        aThreads.emplace_back([&] {
            for (int n = 0; n < 20000; ++n) {
                DesktopVocabulary::holdForContent();
                DesktopVocabulary::releaseForContent();
            }
        });
    }
    for (std::thread& rThread : aThreads)
        rThread.join();
    EXPECT_EQ(DesktopVocabulary::find(), pKept.lock());
    DesktopVocabulary::releaseForContent();
    EXPECT_EQ(DesktopVocabulary::find(), nullptr);

    // Nothing held: each thread's contents make and drop their own, never
    // one that is already going.
    aThreads.clear();
    for (int nThread = 0; nThread < 6; ++nThread) {
        aThreads.emplace_back([] {
            for (int n = 0; n < 2000; ++n) {
                DesktopVocabulary::holdForContent();
                EXPECT_NE(DesktopVocabulary::find(), nullptr);
                DesktopVocabulary::releaseForContent();
            }
        });
    }
    for (std::thread& rThread : aThreads)
        rThread.join();
    EXPECT_EQ(DesktopVocabulary::find(), nullptr);
}

} // namespace
} // namespace com::kel::vona::test

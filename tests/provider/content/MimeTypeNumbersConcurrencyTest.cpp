// The numbers of MIME types: one a type, the same on every thread, and a text
// that stays where it is while more types come.
#include "content/MimeTypeNumbers.hpp"

#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace com::kel::vona::test {
namespace {

using hierarchy::MimeTypeNumbers;

String typeOf(int nType) { return fromAscii("application/x-test-" + std::to_string(nType)); }

TEST(MimeTypeNumbersConcurrencyTest, ATypeHasOneNumberAndItsText)
{
    EXPECT_EQ(MimeTypeNumbers::numberOf(String()), MimeTypeNumbers::s_nNone);
    EXPECT_EQ(MimeTypeNumbers::textOf(MimeTypeNumbers::s_nNone), nullptr);
    const MimeTypeNumbers::Number nPlain = MimeTypeNumbers::numberOf(u"text/plain");
    const String* pPlain = MimeTypeNumbers::textOf(nPlain);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_TRUE(*pPlain == u"text/plain");
    // Types that meet in the per-thread table (same length, same middle and last
    // character) keep apart; hundreds of them fill several of the text segments.
    std::map<MimeTypeNumbers::Number, String> aSeen { { nPlain, u"text/plain" } };
    for (const String& rType : { String(u"text/plaim"), String(u"text/plain") })
        aSeen.emplace(MimeTypeNumbers::numberOf(rType), rType);
    for (int i = 0; i < 700; ++i)
        aSeen.emplace(MimeTypeNumbers::numberOf(typeOf(i)), typeOf(i));
    EXPECT_EQ(aSeen.size(), 702u);
    for (const auto& [nNumber, aType] : aSeen) {
        EXPECT_EQ(MimeTypeNumbers::numberOf(aType), nNumber) << toUtf8(aType);
        EXPECT_TRUE(*MimeTypeNumbers::textOf(nNumber) == aType) << toUtf8(aType);
    }
    EXPECT_EQ(MimeTypeNumbers::textOf(nPlain), pPlain);
}

TEST(MimeTypeNumbersConcurrencyTest, ThreadsAgreeOnTheNumbers)
{
    // Each thread numbers the same new types in its own order and reads the
    // texts of the numbers it got, while the others add segments.
    constexpr int nThreads = 6;
    constexpr int nTypes = 1499; // a prime: every step below walks all of them
    std::vector<std::vector<MimeTypeNumbers::Number>> aNumbers(
        nThreads, std::vector<MimeTypeNumbers::Number>(nTypes));
    std::vector<int> aWrongTexts(nThreads);
    std::vector<std::thread> aThreads;
    for (int t = 0; t < nThreads; ++t)
        aThreads.emplace_back([&, t] {
            for (int i = 0; i < nTypes; ++i) {
                const int nType = (i * (2 * t + 1) + 7 * t) % nTypes;
                const String aType = typeOf(10000 + nType);
                aNumbers[t][nType] = MimeTypeNumbers::numberOf(aType);
                if (!(*MimeTypeNumbers::textOf(aNumbers[t][nType]) == aType))
                    ++aWrongTexts[t];
            }
        });
    for (std::thread& rThread : aThreads)
        rThread.join();
    for (int t = 0; t < nThreads; ++t) {
        EXPECT_EQ(aWrongTexts[t], 0) << "thread " << t;
        EXPECT_EQ(aNumbers[t], aNumbers[0]) << "thread " << t;
    }
}

} // namespace
} // namespace com::kel::vona::test

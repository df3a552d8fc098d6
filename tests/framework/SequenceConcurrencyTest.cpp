// Sequences shared between threads: each thread's writes stay its own, and the last holder frees.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <vona/Sequence.hpp>

using namespace com::kel::vona;

namespace {

constexpr int nThreads = 4;
constexpr int nRounds = 200;

} // namespace

// Every thread takes copies of one sequence, writes into its copy and drops
// it, while the others do the same: no thread ever sees another's writes.
TEST(SequenceConcurrencyTest, WritesToSharedCopiesStayWithTheirWriter)
{
    const Sequence<String> aOriginal { u"a text longer than the small-string size", u"b" };
    std::vector<std::thread> aThreads;
    std::vector<int> aWrong(nThreads, 0);
    for (int t = 0; t < nThreads; ++t)
        aThreads.emplace_back([&, t] {
            const String aMine = u"thread " + String(1, char16_t(u'0' + t));
            for (int i = 0; i < nRounds; ++i) {
                Sequence<String> aCopy = aOriginal;
                aCopy[1] = aMine;
                aCopy.push_back(aMine);
                if (aCopy[1] != aMine || aCopy[2] != aMine || aCopy[0] != aOriginal[0])
                    ++aWrong[std::size_t(t)];
            }
        });
    for (std::thread& rThread : aThreads)
        rThread.join();
    for (int nWrong : aWrong)
        EXPECT_EQ(nWrong, 0);
    EXPECT_EQ(aOriginal[1], u"b");
    EXPECT_FALSE(aOriginal.isShared());
}

// A sequence handed to another thread, which reads it and drops its copy:
// once the owner sees it alone, it writes in place.
TEST(SequenceConcurrencyTest, AnOwnerLeftAloneWritesInPlace)
{
    for (int i = 0; i < nRounds; ++i) {
        Sequence<String> aOwn { u"first text, longer than the small-string size" };
        std::thread aReader([aCopy = aOwn]() mutable {
            const Sequence<String> aRead = std::move(aCopy);
            EXPECT_EQ(aRead[0], u"first text, longer than the small-string size");
        });
        aReader.join();
        ASSERT_FALSE(aOwn.isShared());
        const String* pBefore = aOwn.getConstArray();
        aOwn[0] = u"second";
        EXPECT_EQ(aOwn.getConstArray(), pBefore);
    }
}

// Property tasks of several contents at once, and their results read on other threads.
#include "TaskTestSupport.hpp"

#include "component/SuperRootContent.hpp"
#include "content/DesktopHandles.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace com::kel::vona::test {
namespace {

using hierarchy::nIsFolder;
using hierarchy::nTitle;
using ucb::PropertyValueState;

// With 4 workers and 300 rounds each, 1200 tasks run. The even rounds go through the mailbox, so
// the reader checks 600 results and the workers check the other 600 themselves.
constexpr int nWorkers = 4;
constexpr int nRounds = 300;

// The worker number becomes one digit by adding it to u'0', so it must stay within 0 to 9.
String titleOf(int nWorker)
{
    return u"the title of worker " + String(1, char16_t(u'0' + nWorker)) + u", past any short text";
}

// Results handed from the workers to one reader thread.
class ResultMailbox {
public:
    void post(int nWorker, Sequence<ucb::PropertyValueInfo> aResult)
    {
        std::lock_guard aLock(m_aMutex);
        m_aResults.emplace_back(nWorker, std::move(aResult));
        m_aChanged.notify_all();
    }
    void close()
    {
        std::lock_guard aLock(m_aMutex);
        m_bClosed = true;
        m_aChanged.notify_all();
    }
    // False once the mailbox is closed and empty.
    bool take(int& rWorker, Sequence<ucb::PropertyValueInfo>& rResult)
    {
        std::unique_lock aLock(m_aMutex);
        // The condition is tested under the lock before sleeping, so a post or close that came
        // earlier is not missed.
        m_aChanged.wait(aLock, [&] { return m_bClosed || !m_aResults.empty(); });
        // Tests the queue and not m_bClosed: results still queued when the mailbox closes are
        // handed out before take returns false.
        if (m_aResults.empty())
            return false;
        std::tie(rWorker, rResult) = std::move(m_aResults.front());
        m_aResults.pop_front();
        return true;
    }

private:
    std::mutex m_aMutex;
    std::condition_variable m_aChanged;
    std::deque<std::pair<int, Sequence<ucb::PropertyValueInfo>>> m_aResults;
    bool m_bClosed = false;
};

// Expects the entries in the order of aRequest. IsFolder differs between even and odd workers, so
// a result mixed up with a neighbour's shows in two entries.
bool isResultOf(const Sequence<ucb::PropertyValueInfo>& rResult, int nWorker)
{
    return rResult.getLength() == 3 && rResult[0].Name == u"Title"
        && rResult[0].ValueState == PropertyValueState::PROCESSED
        && rResult[0].Value == Any(titleOf(nWorker)) && rResult[1].Name == u"IsFolder"
        && rResult[1].Value == Any(nWorker % 2 == 0)
        && rResult[2].ValueState == PropertyValueState::INVALID_NAME;
}

// Each worker reads its own content again and again; half of its results are
// read and dropped by another thread, while the worker's next tasks go on.
TEST(PropertyTaskConcurrencyTest, TasksOfSeveralContentsRunAtOnceAndTheirResultsCrossThreads)
{
    TempTree aTree;
    struct stat aRootStatus { };
    ASSERT_EQ(lstat("/", &aRootStatus), 0);
    Reference<ucb::XContent> xRoot(new hierarchy::SuperRootContent({}, aRootStatus));
    const Sequence<beans::PropertyValue> aRequest {
        { u"Title", -1, Any(), beans::PropertyState::DEFAULT_VALUE },
        { u"IsFolder", -1, Any(), beans::PropertyState::DEFAULT_VALUE },
        { u"not a property of anything", -1, Any(), beans::PropertyState::DEFAULT_VALUE },
    };
    ResultMailbox aMailbox;
    // Atomic because the workers and the reader count failures at once.
    std::atomic<int> nWrong { 0 };
    std::thread aReader([&] {
        int nWorker = 0;
        Sequence<ucb::PropertyValueInfo> aResult;
        // The exchange moves each result into a temporary that dies with the check, so the reader
        // holds no old entries while it waits for the next.
        while (aMailbox.take(nWorker, aResult))
            if (!isResultOf(std::exchange(aResult, {}), nWorker))
                ++nWrong;
    });
    std::vector<std::thread> aWorkers;
    for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        aWorkers.emplace_back([&, nWorker] {
            auto* pContent = new ScriptedContent;
            // This reference keeps the content alive; pContent is only a view of it for scripting.
            Reference<ucb::XContent> xContent(pContent);
            pContent->aProperties = { { nTitle, { Any(titleOf(nWorker)), true } },
                { nIsFolder, { Any(nWorker % 2 == 0), true } } };
            for (int i = 0; i < nRounds; ++i) {
                Reference<ucb::XPropertyTask> xTask
                    = pContent->createPropertyTask(ucb::PropertyTaskType::GET, aRequest, {});
                xTask->execute();
                Sequence<ucb::PropertyValueInfo> aResult = xTask->getProperties();
                // Dropping the task first makes the result outlive it, whichever thread lets go of
                // the entries last.
                xTask.clear();
                if (i % 2 == 0)
                    aMailbox.post(nWorker, std::move(aResult));
                else if (!isResultOf(aResult, nWorker))
                    ++nWrong;
            }
        });
    // The workers are joined before the close. Closing earlier could let the reader leave on an
    // empty queue, and later posts would go unchecked.
    for (std::thread& rWorker : aWorkers)
        rWorker.join();
    aMailbox.close();
    aReader.join();
    EXPECT_EQ(nWrong.load(), 0);
}

} // namespace
} // namespace com::kel::vona::test

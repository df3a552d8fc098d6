// Contents that a client holds outlive the provider root: commands and
// properties given by name keep their meaning while the root goes on another
// thread and after it has gone.
#include "provider/kinds/KindsFixture.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace com::kel::vona::test {
namespace {

using namespace std::chrono_literals;

class RootLifetimeTest : public KindsTest {
protected:
    static ucb::Command byName(const char16_t* pName, const Any& rArgument)
    {
        ucb::Command aCommand;
        aCommand.Name = pName;
        aCommand.Handle = -1;
        aCommand.Argument = rArgument;
        return aCommand;
    }

    // One round of what a client does with a folder it holds, all by name:
    // open it, read its title. Whether each step did what was asked.
    static bool useByName(DesktopContent* pFolder)
    {
        Reference<ResultCollector> xCollector = new ResultCollector;
        Reference<ucb::XCommandTask> xOpen
            = pFolder->createCommandTask(byName(u"open", openArgument(0)), xCollector.get(), {});
        xOpen->execute();
        beans::PropertyValue aTitle;
        aTitle.Name = u"Title";
        aTitle.Handle = -1;
        Reference<ucb::XPropertyTask> xRead
            = pFolder->createPropertyTask(ucb::PropertyTaskType::GET, { aTitle }, {});
        xRead->execute();
        return xOpen->getStatus() == ucb::ContentTaskStatus::DONE
            && xCollector->m_aContents.size() == 1
            && xRead->getProperties()[0].ValueState == ucb::PropertyValueState::PROCESSED
            && pFolder->hasCommandByName(u"transfer");
    }

    // Waits, with patience for any machine, until the other thread has gone
    // round at least nRounds times.
    static bool waitForRounds(const std::atomic<int>& rRounds, int nRounds)
    {
        const auto aGiveUp = std::chrono::steady_clock::now() + 60s;
        while (rRounds.load() < nRounds)
            if (std::chrono::steady_clock::now() > aGiveUp)
                return false;
            else
                std::this_thread::yield();
        return true;
    }
};

TEST_F(RootLifetimeTest, HeldContentsKeepTheirNamesWhileAndAfterTheRootGoes)
{
    const std::string aFile = m_aTree.writeFile("dir/doomed.txt", "x");
    DesktopContent::ContentEntry aFolder = create(m_aTree.path("dir"));
    ASSERT_TRUE(aFolder.is());

    std::atomic<bool> bStop { false };
    std::atomic<int> nRounds { 0 };
    std::atomic<int> nFailed { 0 };
    std::thread aClient([&] {
        while (!bStop.load()) {
            if (!useByName(aFolder.pContent))
                ++nFailed;
            ++nRounds;
        }
    });
    ASSERT_TRUE(waitForRounds(nRounds, 5));
    m_xRoot.clear();
    EXPECT_EQ(SuperRootContent::getSuperRoot(), nullptr);
    const bool bWentOn = waitForRounds(nRounds, nRounds.load() + 5);
    bStop = true;
    aClient.join();
    ASSERT_TRUE(bWentOn);
    EXPECT_EQ(nFailed.load(), 0);

    // Deleting by name deletes, not merely ends done.
    DesktopContent::ContentEntry aDoomed = create(aFile);
    ASSERT_TRUE(aDoomed.is());
    Reference<ucb::XCommandTask> xDelete
        = aDoomed.pContent->createCommandTask(byName(u"delete", Any(false)), {}, {});
    xDelete->execute();
    EXPECT_EQ(xDelete->getCommand().Handle, 4);
    EXPECT_EQ(xDelete->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_FALSE(exists(aFile));
}

} // namespace
} // namespace com::kel::vona::test

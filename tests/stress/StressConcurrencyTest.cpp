// Many clients at once on one tree, with the change notifier polling every
// second and another process changing the same folders: afterwards every file
// is whole at one of its places, no content outlives its references and no
// thread is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>

#include "content/DesktopContent.hpp"
#include "support/TempTree.hpp"
#include <filehelper/FileInStream.hpp>

using namespace com::kel::vona;
using com::kel::vona::hierarchy::ContentRegistry;
using com::kel::vona::hierarchy::DesktopContent;
using com::kel::vona::hierarchy::FileInStream;
namespace fs = std::filesystem;

namespace {

// Read once, when the first folder registers: set before any content exists.
const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0;

// With nFilesPerWorker this numbers the files of the whole run: file nFile of worker nWorker has
// the id nWorker * nFilesPerWorker + nFile, so ids go from 0 to 11.
constexpr int nWorkers = 4;
constexpr int nFilesPerWorker = 3;

// A file that is missing or cannot be opened gives an empty string, which matches no version(),
// since the shortest of those has 20000 bytes.
std::string readAll(const fs::path& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

// Truncates what was there. The temporary stream is closed at the end of the statement, so the
// bytes are in the file when this returns, but a concurrent reader may see it empty or half
// written.
void writeAll(const fs::path& rPath, const std::string& rBytes)
{
    std::ofstream(rPath, std::ios::binary) << rBytes;
}

// The bytes follow from the two numbers alone, so the final check can rebuild them without keeping
// a copy. Length tells the files apart (id 0 has 20000 bytes, id 11 has 31000) and the seed tells
// the versions apart, so a truncated or mixed file equals neither version. The arithmetic is
// unsigned because it is meant to wrap.
std::string version(int nFile, int nVersion)
{
    std::string aBytes(20000 + nFile * 1000, '\0');
    unsigned nSeed = unsigned(nFile * 7919 + nVersion * 104729 + 1);
    for (char& rByte : aBytes) {
        nSeed = nSeed * 1103515245u + 12345u;
        rByte = char(nSeed >> 16);
    }
    return aBytes;
}

// Linux lists one entry for each thread of the process here, the calling one included.
std::size_t threadCount()
{
    std::size_t nThreads = 0;
    for ([[maybe_unused]] const auto& rEntry : fs::directory_iterator("/proc/self/task"))
        ++nThreads;
    return nThreads;
}

std::size_t liveContents() { return ContentRegistry::size(); }

// A few of the contents still registered, for the failure message.
std::string someLiveContents()
{
    std::string aNames;
    for (const hierarchy::SharedPath& rPath : ContentRegistry::somePaths(5))
        aNames += " " + toAscii(rPath.str());
    return aNames;
}

// Tries for about a minute (6000 waits of 10 ms) and then asks one last time, so a condition that
// comes true during the final wait still counts. The condition is called repeatedly and must bear
// that.
template <class Condition> bool eventually(Condition&& rCondition)
{
    for (int nTry = 0; nTry < 6000; ++nTry) {
        if (rCondition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return rCondition();
}

// Takes the results of an open and drops them. It keeps no state of its own, so each open step
// simply gets a fresh one.
class CountingAcceptor : public WeakObject, public ucb::XResultAcceptor {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XResultAcceptor*>(this),
            static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    bool usePartialResultChannel() override { return false; }
    void partialResult(const Any&) override { }
    void completeResult(const Any&) override { }
    void disposing(const lang::EventObject&) override { }
};

// The client side of one worker: its own folder, whose files it moves around.
class Worker {
public:
    Worker(int nIndex, const std::string& rFolder, const std::string& rTrash,
        const Reference<ucb::XContentProvider>& xProvider)
        : m_nIndex(nIndex)
        , m_aFolder(rFolder)
        , m_aTrash(rTrash)
        , m_xProvider(xProvider)
        , m_xIds(xProvider, Query)
    {
    }

    // The clock is read only between steps, so a step begun just before aEnd still runs to its
    // end.
    void run(std::chrono::steady_clock::time_point aEnd)
    {
        for (int nStep = 0; std::chrono::steady_clock::now() < aEnd; ++nStep) {
            step(nStep);
            ++m_nOperations;
        }
    }

    long operations() const { return m_nOperations; }

    // A client closes what it opened when it is done with it, while the
    // notifier may be polling those very folders.
    void closeFolders()
    {
        // Runs after the worker's thread was joined. The status is ignored: a folder that cannot
        // be closed does not fail the test here.
        for (const std::string& rFolder : { m_aFolder, m_aFolder + "/sub" })
            command(rFolder, u"close", Any());
    }

private:
    // An empty reference means that the provider refused the identifier, which callers must test
    // for. Any other exception would leave the thread function and end the whole process.
    Reference<ucb::XContent> content(const std::string& rPath)
    {
        try {
            return m_xProvider->queryContent(
                m_xIds->createContentIdentifier(u"file://" + fromAscii(rPath)));
        } catch (const ucb::IllegalIdentifierException&) {
            return {};
        }
    }

    // Runs one command by name and reports how it ended. A refused path counts as ABORTED, so
    // callers that chain a second command need only compare with DONE. The status is read right
    // after execute(), which must therefore have finished the work by then.
    ucb::ContentTaskStatus command(const std::string& rPath, const char16_t* pName,
        const Any& rArgument, const Reference<ucb::XResultAcceptor>& xAcceptor = {})
    {
        Reference<ucb::XCommandTaskProcessor> xProcessor(content(rPath), Query);
        if (!xProcessor.is())
            return ucb::ContentTaskStatus::ABORTED;
        Reference<ucb::XCommandTask> xTask
            = xProcessor->createCommandTask(ucb::Command { pName, -1, rArgument }, xAcceptor, {});
        xTask->execute();
        return xTask->getStatus();
    }

    // Like command(), but the outcome is dropped: with other clients and a second process about, a
    // failed property task is no error in itself.
    void properties(const std::string& rPath, ucb::PropertyTaskType eType,
        std::vector<beans::PropertyValue> aValues)
    {
        Reference<ucb::XPropertyTaskProcessor> xProcessor(content(rPath), Query);
        if (!xProcessor.is())
            return;
        xProcessor
            ->createPropertyTask(eType, Sequence<beans::PropertyValue>(std::move(aValues)), {})
            ->execute();
    }

    static beans::PropertyValue value(const char16_t* pName, const Any& rValue = Any())
    {
        return beans::PropertyValue { pName, -1, rValue, beans::PropertyState::DIRECT_VALUE };
    }

    std::string file(int nFile) const { return m_aFolder + "/f" + std::to_string(nFile); }

    // File and operation both come from the step number. As 3 and 7 share no factor, 21 steps in a
    // row pair every operation with every file: step 8, for example, reads the properties of f2.
    // Operations that move a file also try to bring it back, and each place where it may be
    // stranded has to be in the list the test searches at the end.
    void step(int nStep)
    {
        const int nFile = nStep % nFilesPerWorker;
        const std::string aPath = file(nFile);
        switch (nStep % 7) {
        case 0: {
            ucb::OpenCommandArgument aOpen;
            command(m_aFolder, u"open", Any(aOpen), new CountingAcceptor);
            break;
        }
        case 1:
            properties(aPath, ucb::PropertyTaskType::GET,
                { value(u"Title"), value(u"DateModified"), value(u"IsFolder"),
                    value(u"IsReadonly") });
            break;
        case 2: {
            // A new version of the file, written through the provider.
            const std::string aSource = m_aFolder + "/../source" + std::to_string(m_nIndex);
            // The source lies beside the worker folders and has the worker's index in its name, so
            // no two threads write the same one. It must be complete before FileInStream opens it.
            // Step 2 writes version 0 of f2 and step 9 version 1 of f0; over 42 steps each file
            // gets both versions.
            writeAll(aSource, version(m_nIndex * nFilesPerWorker + nFile, nStep % 2));
            command(aPath, u"insert", Any(Reference<io::XInputStream>(new FileInStream(aSource))));
            break;
        }
        case 3:
            // The trash keeps a file under its full former path, so the deleted one is found at
            // m_aTrash + aPath. Without a successful delete there is nothing of this step to bring
            // back.
            if (command(aPath, u"delete", Any(true)) == ucb::ContentTaskStatus::DONE)
                command(m_aTrash + aPath, u"undelete", Any());
            break;
        case 4:
            // There and back: the second task has to address the file by its new path. If it
            // fails, the file stays at "renamed".
            properties(
                aPath, ucb::PropertyTaskType::SET, { value(u"Title", Any(String(u"renamed"))) });
            properties(m_aFolder + "/renamed", ucb::PropertyTaskType::SET,
                { value(u"Title", Any(fromAscii("f" + std::to_string(nFile)))) });
            break;
        case 5:
            // Points the one link of the folder at each file in turn, by absolute URL, while those
            // files are being moved and deleted.
            properties(m_aFolder + "/link", ucb::PropertyTaskType::SET,
                { value(u"targetURL", Any(u"file://" + fromAscii(aPath))) });
            break;
        case 6: {
            // A transfer is sent to the target folder and names its source by URL. The way back
            // reuses the same argument with only SourceURL changed, so the file keeps its title,
            // and it is tried only when the way out succeeded.
            plixo::TransferInfo aInfo;
            aInfo.MoveData = true;
            aInfo.SourceURL = u"file://" + fromAscii(aPath);
            aInfo.NewTitle = fromAscii("f" + std::to_string(nFile));
            if (command(m_aFolder + "/sub", u"transfer", Any(aInfo))
                == ucb::ContentTaskStatus::DONE) {
                aInfo.SourceURL
                    = u"file://" + fromAscii(m_aFolder + "/sub/f" + std::to_string(nFile));
                command(m_aFolder, u"transfer", Any(aInfo));
            }
            break;
        }
        }
    }

    int m_nIndex;
    std::string m_aFolder;
    std::string m_aTrash;
    Reference<ucb::XContentProvider> m_xProvider;
    Reference<ucb::XContentIdentifierFactory> m_xIds;
    // A plain long is enough: only the worker's own thread counts, and the test reads it after the
    // join.
    long m_nOperations = 0;
};

} // namespace

// Sets up the tree, forks the disturbing process, lets the workers run until a common deadline,
// drops all references, stops the other process and only then looks at files, contents and
// threads.
TEST(StressConcurrencyTest, ManyClientsAndAnotherProcessLoseNothing)
{
    ASSERT_TRUE(bIntervalSet);
    const char* pSeconds = std::getenv("VONA_STRESS_SECONDS");
    // Text that is no number gives 0, and then the workers do no step at all.
    const int nSeconds = pSeconds ? std::atoi(pSeconds) : 20;
    test::TempTree aTree;
    // Must be written before the provider exists. It puts the trash inside the temporary tree, and
    // aTrash has to name the same place, as workers and final check look there.
    aTree.writeFile("home/.config/vona/settings",
        "[Directories]\nTrash-Dir = " + aTree.path("trashparent") + "\n");
    const std::string aTrash = aTree.path("trashparent") + "/fsys-trash";
    std::vector<std::string> aFolders;
    for (int nWorker = 0; nWorker < nWorkers; ++nWorker) {
        aFolders.push_back(aTree.makeDir("home/w" + std::to_string(nWorker)));
        aTree.makeDir("home/w" + std::to_string(nWorker) + "/sub");
        for (int nFile = 0; nFile < nFilesPerWorker; ++nFile)
            writeAll(aFolders.back() + "/f" + std::to_string(nFile),
                version(nWorker * nFilesPerWorker + nFile, 0));
        fs::create_symlink("f0", aFolders.back() + "/link");
    }

    // Forked before any thread of ours exists, so the child copies no lock held.
    int aPipe[2];
    // Nothing is ever written to this pipe; closing its write end is the signal to stop.
    ASSERT_EQ(pipe(aPipe), 0);
    fcntl(aPipe[0], F_SETFL, O_NONBLOCK);
    pid_t nOther = fork();
    if (nOther == 0) {
        // The child must give up its own copy of the write end, or it would never see the end of
        // the pipe.
        close(aPipe[1]);
        int nFlags = fcntl(aPipe[0], F_GETFL);
        fcntl(aPipe[0], F_SETFL, nFlags & ~O_NONBLOCK);
        // A blocking read ends only at the close; poll it without blocking instead.
        fcntl(aPipe[0], F_SETFL, nFlags | O_NONBLOCK);
        for (;;) {
            char aByte;
            // While the parent holds the write end this fails at once and the loop goes on; 0
            // means that the end was closed, also by the parent's death. _exit() skips the exit
            // handlers and buffers inherited from the parent.
            if (read(aPipe[0], &aByte, 1) == 0)
                _exit(0);
            static long n = 0;
            // These names never meet those of the workers, so the checked files are left alone.
            // Round 7 writes 107 times 'h' to other2 in the fourth folder; round 2 removes other2
            // from the third.
            const std::string aName
                = aFolders[std::size_t(n) % aFolders.size()] + "/other" + std::to_string(n % 5);
            if (n % 3 == 2)
                unlink(aName.c_str());
            else
                writeAll(aName, std::string(std::size_t(100 + n % 1000), char('a' + n % 26)));
            ++n;
        }
    }
    close(aPipe[0]);
    // A first thread of the process makes ThreadSanitizer start its own
    // background thread; counted from here on, only ours are compared.
    std::thread([] {}).join();
    // Must be taken before the provider is created, or its threads would count as ours.
    const std::size_t nThreadsBefore = threadCount();

    long nOperations = 0;
    {
        // The block ends the life of services, provider and workers, so that the checks below find
        // no reference held by the test itself.
        Reference<lang::XMultiServiceFactory> xServices = createServiceManager(VONA_TEST_REGISTRY);
        Reference<ucb::XContentProvider> xProvider(
            xServices->createInstance(u"com.kel.vona.hierarchy.Desktop"), Query);
        ASSERT_TRUE(xProvider.is());
        // Filled completely before the first thread starts: growing the vector moves the workers,
        // and the threads hold references to them.
        std::vector<Worker> aWorkers;
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
            aWorkers.emplace_back(nWorker, aFolders[std::size_t(nWorker)], aTrash, xProvider);
        const auto aEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        std::vector<std::thread> aThreads;
        for (Worker& rWorker : aWorkers)
            aThreads.emplace_back([&rWorker, aEnd] { rWorker.run(aEnd); });
        for (std::thread& rThread : aThreads)
            rThread.join();
        for (Worker& rWorker : aWorkers) {
            rWorker.closeFolders();
            nOperations += rWorker.operations();
        }
    }
    // The close has to come before the wait, which would otherwise never return. After the wait
    // nobody else changes the folders during the checks.
    close(aPipe[1]);
    int nStatus = 0;
    waitpid(nOther, &nStatus, 0);
    std::cout << "stress operations: " << nOperations << " in " << nSeconds << " s by " << nWorkers
              << " threads, with another process changing the same folders" << std::endl;

    for (int nWorker = 0; nWorker < nWorkers; ++nWorker) {
        const std::string& rFolder = aFolders[std::size_t(nWorker)];
        for (int nFile = 0; nFile < nFilesPerWorker; ++nFile) {
            const int nId = nWorker * nFilesPerWorker + nFile;
            const std::string aName = "f" + std::to_string(nFile);
            // Every place where an interrupted step can leave the file: its own name, sub or
            // "renamed", each also below the trash.
            std::vector<std::string> aPlaces { rFolder + "/" + aName, rFolder + "/sub/" + aName,
                rFolder + "/renamed", aTrash + rFolder + "/" + aName,
                aTrash + rFolder + "/sub/" + aName, aTrash + rFolder + "/renamed" };
            bool bWhole = false;
            for (const std::string& rPlace : aPlaces) {
                std::string aBytes = fs::exists(rPlace) ? readAll(rPlace) : std::string();
                // One whole copy of either version is enough; partial or missing copies elsewhere
                // do not matter.
                bWhole = bWhole || aBytes == version(nId, 0) || aBytes == version(nId, 1);
            }
            EXPECT_TRUE(bWhole) << rFolder << "/" << aName << " is lost or not whole";
        }
        // is_symlink() does not follow the link, so a target that has moved away is fine.
        EXPECT_TRUE(fs::is_symlink(rFolder + "/link")) << "the link of " << rFolder << " is gone";
    }
    // One content may stay registered. Contents and threads get time to go, since neither need be
    // gone the moment the block ends.
    EXPECT_TRUE(eventually([] { return liveContents() <= 1; }))
        << liveContents() << " contents outlive their last reference:" << someLiveContents();
    EXPECT_TRUE(eventually([&] { return threadCount() <= nThreadsBefore; }))
        << threadCount() - nThreadsBefore << " threads left behind";
}

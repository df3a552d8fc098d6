// The in-process comparisons: one change-notifier pass over 1,000 folders and
// five properties of each of 10,000 contents, each beside a plain lstat loop
// over the same paths.
#include "BenchHome.hpp"
#include "BenchProvider.hpp"

#include "content/DesktopContent.hpp"
#include "content/TimerClients.hpp"

#include <com/kel/vona/beans.hpp>
#include <vona/Mutex.hpp>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace com::kel::vona;
using hierarchy::DesktopContent;
using hierarchy::TimerClients;
using vona_bench::BenchProvider;

// The provider's clock. Each measured round moves it past the refresh interval,
// so every content takes its file status again once: the case a poller meets
// every time it wakes up after more than five seconds.
std::atomic<std::time_t> s_nNow { 1'000'000'000 };
std::time_t benchClock() { return s_nNow.load(); }
void passRefreshInterval() { s_nNow += 6; }

struct Fixture {
    std::unique_ptr<BenchProvider> pProvider;
    std::vector<std::string> aFolders;
    std::vector<Reference<ucb::XContent>> aFolderContents;
    std::vector<std::string> aEntries;
    std::vector<Reference<ucb::XPropertyTaskProcessor>> aEntryProcessors;
};

Fixture& fixture()
{
    static Fixture* pFixture = [] {
        auto* p = new Fixture;
        p->pProvider = std::make_unique<BenchProvider>();
        DesktopContent::setTimeSource(&benchClock);
        const std::string aTree = vona_bench::fixtureDir() + "/tree-1000x100";
        for (const std::string& rName : vona_bench::listFolder(aTree)) {
            p->aFolders.push_back(aTree + "/" + rName);
            p->aFolderContents.push_back(p->pProvider->content(p->aFolders.back()));
            if (!p->aFolderContents.back().is())
                throw std::runtime_error("no content for " + p->aFolders.back());
        }
        const std::string aFlat = vona_bench::fixtureDir() + "/flat-10k";
        for (const std::string& rName : vona_bench::listFolder(aFlat)) {
            p->aEntries.push_back(aFlat + "/" + rName);
            Reference<ucb::XPropertyTaskProcessor> xProcessor(
                p->pProvider->content(p->aEntries.back()), Query);
            if (!xProcessor.is())
                throw std::runtime_error("no content for " + p->aEntries.back());
            p->aEntryProcessors.push_back(xProcessor);
        }
        return p;
    }();
    return *pFixture;
}

void lstatAll(const std::vector<std::string>& rPaths)
{
    struct stat aStat;
    for (const std::string& rPath : rPaths) {
        int nResult = ::lstat(rPath.c_str(), &aStat);
        benchmark::DoNotOptimize(nResult);
        benchmark::DoNotOptimize(aStat);
    }
}

// What the notifier's worker does in one pass, over the 1,000 fixture folders:
// each one still alive is taken by a first reference and compares itself with
// the disk. The worker's own list also holds every other folder the provider
// has made (the fixture's ancestors, whose first readings walk on into the
// rest of the disk); those would make the figure about other trees.
void changeNotifierPass(const std::vector<DesktopContent*>& rClients)
{
    std::vector<Reference<DesktopContent>> aClients;
    aClients.reserve(rClients.size());
    for (DesktopContent* pClient : rClients)
        if (pClient->tryAcquire())
            aClients.emplace_back(pClient, NoAcquire);
    for (Reference<DesktopContent>& xClient : aClients)
        xClient->updateMembers();
}

std::vector<DesktopContent*> registeredFolders(const Fixture& rFixture)
{
    std::vector<DesktopContent*> aFolders;
    for (DesktopContent* pClient : TimerClients::clients())
        for (const auto& xFolder : rFixture.aFolderContents)
            if (static_cast<ucb::XContent*>(pClient) == xFolder.get())
                aFolders.push_back(pClient);
    return aFolders;
}

void poll1000Ours(benchmark::State& rState)
{
    Fixture& rFixture = fixture();
    const std::vector<DesktopContent*> aFolders = registeredFolders(rFixture);
    if (aFolders.size() != rFixture.aFolders.size())
        rState.SkipWithError("the folders are not registered with the change notifier");
    // A folder reads its directory at its first update; the passes after it
    // are the idle ones.
    passRefreshInterval();
    changeNotifierPass(aFolders);
    for (auto _ : rState) {
        rState.PauseTiming();
        passRefreshInterval();
        rState.ResumeTiming();
        changeNotifierPass(aFolders);
    }
}

void poll1000Peer(benchmark::State& rState)
{
    Fixture& rFixture = fixture();
    for (auto _ : rState)
        lstatAll(rFixture.aFolders);
}

const Sequence<beans::PropertyValue>& fiveProperties()
{
    static const Sequence<beans::PropertyValue> aProperties = [] {
        Sequence<beans::PropertyValue> aValues;
        for (const char16_t* pName :
            { u"Title", u"IsFolder", u"IsDocument", u"DateModified", u"IsReadonly" })
            aValues.push_back(
                beans::PropertyValue { pName, -1, Any(), beans::PropertyState::DIRECT_VALUE });
        return aValues;
    }();
    return aProperties;
}

void readFiveProperties(const Fixture& rFixture, benchmark::State& rState)
{
    for (const auto& xProcessor : rFixture.aEntryProcessors) {
        Reference<ucb::XPropertyTask> xTask
            = xProcessor->createPropertyTask(ucb::PropertyTaskType::GET, fiveProperties(),
                Reference<ucb::XContentTaskEnvironment>());
        xTask->execute();
        // Read as a client reads a result it shares with the task: without
        // asking for a copy of its own.
        const Sequence<ucb::PropertyValueInfo> aValues = xTask->getProperties();
        if (aValues.getLength() != 5 || !aValues[0].Value.hasValue()) {
            rState.SkipWithError("a property task did not give its five values");
            return;
        }
        benchmark::DoNotOptimize(aValues);
    }
}

void props10kOurs(benchmark::State& rState)
{
    Fixture& rFixture = fixture();
    for (auto _ : rState) {
        rState.PauseTiming();
        passRefreshInterval();
        rState.ResumeTiming();
        readFiveProperties(rFixture, rState);
    }
}

// The same reads within the refresh interval: no file status is taken at all.
void props10kCachedOurs(benchmark::State& rState)
{
    Fixture& rFixture = fixture();
    readFiveProperties(rFixture, rState);
    for (auto _ : rState)
        readFiveProperties(rFixture, rState);
}

void props10kPeer(benchmark::State& rState)
{
    Fixture& rFixture = fixture();
    for (auto _ : rState)
        lstatAll(rFixture.aEntries);
}

BENCHMARK(poll1000Ours)->Name("poll-1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(poll1000Peer)->Name("poll-1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(props10kOurs)->Name("props-10k/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(props10kPeer)->Name("props-10k/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(props10kCachedOurs)
    ->Name("props-10k-cached/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    vona_bench::BenchHome aHome;
    // Folders register with the change notifier only when polling is on; the
    // worker itself sleeps for the whole run, the passes here are timed alone.
    setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1000000", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

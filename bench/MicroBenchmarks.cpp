// Micro-benchmarks of the paths every listing and property read runs through.
#include "BenchHome.hpp"
#include "BenchProvider.hpp"

#include "component/SuperRootContent.hpp"
#include "content/DesktopContent.hpp"
#include <filehelper/file_helper.hpp>

#include <com/kel/vona/ucb.hpp>
#include <com/kel/vona/util.hpp>
#include <vona/Any.hpp>
#include <vona/TextConversion.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace com::kel::vona;
using hierarchy::DesktopContent;
using hierarchy::file_helper;
using hierarchy::SuperRootContent;
using vona_bench::BenchProvider;

// Built at the first call and never destroyed, so contents held in other statics need no
// particular order of destruction at exit. The first call has to come after main has made its
// BenchHome, because the provider is to see the private folders.
BenchProvider& provider()
{
    static BenchProvider* pProvider = new BenchProvider;
    return *pProvider;
}

// Turns the names in a folder into the form the registry is searched by: joined to a full path,
// converted, then normalized. contentConstruction sends its folder path through the same two
// calls. Callers do this before their timed loop, so listing and conversion stay out of the
// figure.
std::vector<String> registryKeys(const std::string& rFolder)
{
    std::vector<String> aKeys;
    for (const std::string& rName : vona_bench::listFolder(rFolder))
        aKeys.push_back(file_helper::normalizeFileName(
            SuperRootContent::convertFilename(rFolder + "/" + rName)));
    return aKeys;
}

// A lookup in a registry of 10,000 live contents.
void registryLookup(benchmark::State& rState)
{
    const std::string aFolder = vona_bench::fixtureDir() + "/flat-10k";
    // The library may call this function several times with different iteration counts; the static
    // list is filled once and holds the contents, so later lookups still find them alive.
    static std::vector<Reference<ucb::XContent>> aAlive;
    if (aAlive.empty())
        for (const std::string& rName : vona_bench::listFolder(aFolder))
            aAlive.push_back(provider().content(aFolder + "/" + rName));
    const std::vector<String> aKeys = registryKeys(aFolder);
    std::size_t nNext = 0;
    for (auto _ : rState) {
        DesktopContent::ContentEntry aEntry = DesktopContent::findDesktopContent(aKeys[nNext]);
        if (!aEntry.is()) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            rState.SkipWithError("a live content was not found");
            break;
        }
        benchmark::DoNotOptimize(aEntry.pContent);
        // Walks the keys in turn and wraps: with three keys the index goes 0, 1, 2, 0.
        nNext = (nNext + 1) % aKeys.size();
    }
}
BENCHMARK(registryLookup);

void normalizeFileName(benchmark::State& rState)
{
    const String aNames[]
        = { u"/home/user/Documents/report-2024.odt", u"/home/user/./Documents//report-2024.odt",
              u"/home/user/Pictures/../Documents/a.txt", u"/usr/share/icons/hicolor/48x48/apps/" };
    std::size_t nNext = 0;
    for (auto _ : rState) {
        String aNormal = file_helper::normalizeFileName(aNames[nNext]);
        benchmark::DoNotOptimize(aNormal);
        nNext = (nNext + 1) % std::size(aNames);
    }
}
BENCHMARK(normalizeFileName);

// The one letter outside ASCII, U+00E4, keeps the conversions from running on plain ASCII alone;
// in UTF-8 it takes two bytes.
const String s_aName = u"/home/user/Documents/Rechnung M\u00e4rz 2024 (Kopie).pdf";

void textToBytes(benchmark::State& rState)
{
    const Int32 nEncoding = Int32(rState.range(0));
    for (auto _ : rState) {
        std::string aBytes = convertUnicodeToText(s_aName, nEncoding, VONA_UNICODETOTEXT_FLAGS);
        benchmark::DoNotOptimize(aBytes);
    }
}
BENCHMARK(textToBytes)->ArgName("encoding")->Arg(VONA_TEXTENCODING_UTF8)->Arg(12);

void bytesToText(benchmark::State& rState)
{
    const Int32 nEncoding = Int32(rState.range(0));
    // Encoded outside the loop with the encoding under test, so the timed part is decoding alone.
    const std::string aBytes = convertUnicodeToText(s_aName, nEncoding, VONA_UNICODETOTEXT_FLAGS);
    for (auto _ : rState) {
        String aText = convertTextToUnicode(aBytes, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
        benchmark::DoNotOptimize(aText);
    }
}
BENCHMARK(bytesToText)->ArgName("encoding")->Arg(VONA_TEXTENCODING_UTF8)->Arg(12);

template <typename Value> void copyAny(benchmark::State& rState, const Value& rValue)
{
    // The source is built once; a round times the copy and the destruction of that copy.
    const Any aSource(rValue);
    for (auto _ : rState) {
        Any aCopy(aSource);
        benchmark::DoNotOptimize(aCopy);
    }
}
BENCHMARK_CAPTURE(copyAny, bool, true);
BENCHMARK_CAPTURE(copyAny, string, s_aName);
BENCHMARK_CAPTURE(copyAny, DateTime, util::DateTime { 0, 30, 15, 12, 1, 3, 2024 });
BENCHMARK_CAPTURE(copyAny, Command, ucb::Command { u"open", -1, Any(s_aName) });
BENCHMARK_CAPTURE(copyAny, sequence, Sequence<Any>(std::vector<Any>(16, Any(s_aName))));

// A content made, registered and destroyed: file status, desktop texts from
// the connector, identifier, registry entry.
void contentConstruction(benchmark::State& rState)
{
    const std::string aFolder = vona_bench::fixtureDir() + "/tree-1000x100/folder-0000";
    // Holding xFolder keeps the folder's content alive, so the registry lookup below can find it
    // and lend its connector to the contents made in the loop.
    const Reference<ucb::XContent> xFolder = provider().content(aFolder);
    DesktopContent::ContentEntry aFolderEntry = DesktopContent::findDesktopContent(
        file_helper::normalizeFileName(SuperRootContent::convertFilename(aFolder)));
    if (!aFolderEntry.is())
        throw std::runtime_error("no content for " + aFolder);
    const Reference<hierarchy::XUnxDesktopConnector> xConnector
        = aFolderEntry.pContent->getConnector();
    const std::vector<String> aKeys = registryKeys(aFolder);
    std::size_t nNext = 0;
    for (auto _ : rState) {
        // aEntry goes out of scope at the end of the round, so the timing covers its release as
        // well.
        DesktopContent::ContentEntry aEntry
            = DesktopContent::createDesktopContent(aKeys[nNext], xConnector);
        if (!aEntry.is()) {
            rState.SkipWithError("no content was made");
            break;
        }
        nNext = (nNext + 1) % aKeys.size();
    }
}
BENCHMARK(contentConstruction);

} // namespace

int main(int argc, char** argv)
{
    // Stands first so that the environment is changed before the provider can be made; its
    // destructor removes the folder on both returns.
    vona_bench::BenchHome aHome;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

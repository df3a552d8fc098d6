// Runs a fuzz target over the files of its seed corpus when the build has no
// libFuzzer (GCC): every build then checks the seeds, also under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize);

namespace {

void runFile(const std::filesystem::path& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::vector<char> aBytes(
        (std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(aBytes.data()), aBytes.size());
}

} // namespace

int main(int nArgs, char** pArgs)
{
    namespace fs = std::filesystem;
    std::size_t nRun = 0;
    for (int i = 1; i < nArgs; ++i) {
        fs::path aPath(pArgs[i]);
        if (fs::is_directory(aPath)) {
            for (const auto& rEntry : fs::directory_iterator(aPath))
                if (rEntry.is_regular_file()) {
                    runFile(rEntry.path());
                    ++nRun;
                }
        } else {
            runFile(aPath);
            ++nRun;
        }
    }
    std::printf("%zu inputs run\n", nRun);
    return nRun > 0 ? 0 : 1;
}

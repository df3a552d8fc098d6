#pragma once

#include <string>

namespace vona_bench {

// A private home for one benchmark process: HOME and the XDG folders point
// into a fresh temporary folder, so nothing reads or writes the real home.
// Made before the provider starts, removed when the process ends.
class BenchHome {
public:
    BenchHome();
    ~BenchHome();
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    const std::string& root() const { return m_aRoot; }

private:
    std::string m_aRoot;
};

// The fixture folder: VONA_BENCH_FIXTURES if set, else the one the build knows.
std::string fixtureDir();

} // namespace vona_bench

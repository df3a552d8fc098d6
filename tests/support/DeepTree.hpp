#pragma once

#include <cstdint>
#include <string>
#include <sys/resource.h>

namespace com::kel::vona::test {

// What the file in the deepest folder of a deep tree holds, in bytes.
constexpr std::uint64_t nDeepestFileSize = 7;

// nDepth folders "d" inside one another below rTop, each with an empty file "f" but the
// deepest, whose file holds nDeepestFileSize bytes. Far past PATH_MAX, so made by descriptors.
void makeDeepTree(const std::string& rTop, int nDepth);

// The process, and what it starts, may open only a few descriptors while this lives.
class FewDescriptors {
public:
    explicit FewDescriptors(rlim_t nLimit);
    ~FewDescriptors();
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;

private:
    struct rlimit m_aSaved { };
};

} // namespace com::kel::vona::test

// MimeTypeNumbers: each MIME type's text kept once, found by its number without a lock.
#include "content/MimeTypeNumbers.hpp"

#include "content/SharedPath.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace com::kel::vona::hierarchy {

namespace {

// Number n lies in segment bit_width(n) - 1, at n - 2^segment: segment s holds
// 2^s texts. A segment, once made, is never moved, so that readers need no lock;
// its pointer is published before any number in it is given out.
constexpr std::size_t nSegments = 32;

struct Texts {
    std::mutex aMutex;
    // Keyed by views of the kept texts.
    std::unordered_map<std::u16string_view, MimeTypeNumbers::Number> aNumbers;
    std::array<std::atomic<String*>, nSegments> aSegments {};
    MimeTypeNumbers::Number nNext = 1;
};

// Made on first use and never destroyed. Types come from the MIME database,
// so the set stays small.
Texts& texts()
{
    static Texts& rTexts = *new Texts;
    return rTexts;
}

unsigned segmentOf(MimeTypeNumbers::Number nNumber) { return std::bit_width(nNumber) - 1; }

} // namespace

const String* MimeTypeNumbers::textOf(Number nNumber)
{
    if (nNumber == s_nNone)
        return nullptr;
    const unsigned nSegment = segmentOf(nNumber);
    const String* pSegment = texts().aSegments[nSegment].load(std::memory_order_acquire);
    return pSegment + (nNumber - (Number(1) << nSegment));
}

// A listing names the same few types again and again: each thread first looks
// in a small table of the ones it was given, without a lock, at the one place
// a type's length and two of its characters give.
MimeTypeNumbers::Number MimeTypeNumbers::numberOf(const String& rType)
{
    constexpr std::size_t nRecent = 32;
    thread_local std::array<Number, nRecent> aRecent {};
    if (rType.empty())
        return s_nNone;
    const std::size_t nSize = rType.size();
    Number& rRecent = aRecent[(nSize * 7 + rType[nSize / 2] * 3 + rType.back()) % nRecent];
    if (rRecent != s_nNone && SharedPath::same(*textOf(rRecent), rType))
        return rRecent;
    Texts& rTexts = texts();
    std::lock_guard aGuard(rTexts.aMutex);
    if (const auto aFound = rTexts.aNumbers.find(rType); aFound != rTexts.aNumbers.end())
        return rRecent = aFound->second;
    const Number nNumber = rTexts.nNext++;
    const unsigned nSegment = segmentOf(nNumber);
    String* pSegment = rTexts.aSegments[nSegment].load(std::memory_order_relaxed);
    if (pSegment == nullptr) {
        pSegment = new String[std::size_t(1) << nSegment];
        rTexts.aSegments[nSegment].store(pSegment, std::memory_order_release);
    }
    String& rText = pSegment[nNumber - (Number(1) << nSegment)];
    rText = rType;
    rTexts.aNumbers.emplace(rText, nNumber);
    return rRecent = nNumber;
}

} // namespace com::kel::vona::hierarchy

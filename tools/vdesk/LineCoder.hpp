#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vdesk {

// Codes the lines of one listing against lines of it it has learnt: lines
// of a folder differ from each other in a few fields (the name, the type, the
// size, the time), and a run they share with the reference (the learnt lines
// one after the other) costs three bytes. Each line is coded with its name
// (the entry's name in local bytes, kept beside the code), which stands for
// itself wherever the line holds it as it is (in a URL, in a title) and is at
// least as long as a run. A code is a sequence of pieces, each one header
// byte:
//   0..127    that many plus one bytes follow as they are;
//   128..254  a run of (byte - 128) + 4 bytes of the reference, at the
//             offset the next two bytes give (least significant first);
//   255       the line's name.
// The reference only grows, so a code stays valid while more is learnt.
class LineCoder {
public:
    // The code of a line, learning the line first when the reference does
    // not cover it well and has room for it. Only while no other thread codes.
    void learnAndEncode(std::string_view aLine, std::string_view aName, std::string& rCode);
    // The code of a line against what has been learnt; any thread may code
    // while none learns.
    void encode(std::string_view aLine, std::string_view aName, std::string& rCode) const;
    void decode(std::string_view aCode, std::string_view aName, std::string& rLine) const;

private:
    // The shortest run worth a copy: a shorter one costs no less as bytes.
    static constexpr std::size_t MIN_RUN = 4;
    // Enough for a few dozen lines of the kinds a folder has (files, folders,
    // links, hidden ones, each type), far below what offsets can reach.
    static constexpr std::size_t REFERENCE_ROOM = 16 * 1024;
    static constexpr std::size_t MAX_RUN = 126 + MIN_RUN;
    static constexpr std::uint8_t NAME = 255;
    static constexpr std::size_t MAX_LITERAL = 128;
    static constexpr unsigned INDEX_BITS = 14;

    static std::uint32_t fourAt(const char* pText);
    static std::size_t slotOf(std::uint32_t nFour);
    // How far aLine from nAt and the reference from nFrom agree.
    std::size_t agreement(std::string_view aLine, std::size_t nAt, std::size_t nFrom) const;
    void learn(std::string_view aLine);

    std::string m_aReference; // at most REFERENCE_ROOM bytes: offsets are two bytes
    // For the first four bytes of a run, the first place plus one in the
    // reference that begins with bytes of the same slot; 0 for none.
    std::array<std::uint16_t, 1 << INDEX_BITS> m_aIndex {};
};

} // namespace vdesk

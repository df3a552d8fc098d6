// UTF-7 encoding and decoding with the private-use byte rule.
#include "Utf7Conversion.hpp"

#include <cstring>

namespace com::kel::vona::detail {

namespace {

const char g_aBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of g_aBase64. The -1 for any other byte, '-' included, is what ends a shifted
// sequence in decodeUtf7.
int base64Value(unsigned char b)
{
    if (b >= 'A' && b <= 'Z')
        return b - 'A';
    if (b >= 'a' && b <= 'z')
        return b - 'a' + 26;
    if (b >= '0' && b <= '9')
        return b - '0' + 52;
    if (b == '+')
        return 62;
    if (b == '/')
        return 63;
    return -1;
}

// The directly encoded characters (set D), the optional ones (set O) and the
// four white space characters; everything else goes into a shifted sequence.
bool isDirect(char16_t c)
{
    // NUL must be refused here, because strchr would find the string's terminator and call it
    // direct.
    if (c >= 0x80 || c == 0)
        return false;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}", int(c)) != nullptr;
}

// Holds the output and the bits not yet written between calls of put. Each unshifted output closes
// an open sequence first, and finish must come last: it closes the final sequence and moves the
// text out.
class Utf7Encoder {
public:
    void put(char16_t c)
    {
        if (int nByte = privateUseByte(c); nByte >= 0) {
            endShift();
            m_aOut += char(nByte);
        } else if (c == '+') {
            endShift();
            m_aOut += "+-";
        } else if (isDirect(c)) {
            endShift();
            m_aOut += char(c);
        } else {
            putShifted(c);
        }
    }

    std::string finish()
    {
        endShift();
        return std::move(m_aOut);
    }

private:
    void putShifted(char16_t c)
    {
        if (!m_bShifted) {
            m_aOut += '+';
            m_bShifted = true;
        }
        // For U+00E9 the 16 bits give the digits 'A' and 'O' and leave 1001. endShift pads that to
        // 100100, which is 'k', so the result is "+AOk-". At most 4 bits stay behind, so m_nBits
        // never holds more than 20.
        m_nBits = (m_nBits << 16) | c;
        m_nBitCount += 16;
        while (m_nBitCount >= 6) {
            m_nBitCount -= 6;
            m_aOut += g_aBase64[(m_nBits >> m_nBitCount) & 0x3F];
        }
        m_nBits &= (1u << m_nBitCount) - 1;
    }

    // Flushes the last bits, padded with zeros, and closes with '-' so that
    // the next character can never be taken as more base64.
    void endShift()
    {
        if (!m_bShifted)
            return;
        if (m_nBitCount > 0)
            m_aOut += g_aBase64[(m_nBits << (6 - m_nBitCount)) & 0x3F];
        m_aOut += '-';
        m_bShifted = false;
        m_nBits = 0;
        m_nBitCount = 0;
    }

    std::string m_aOut;
    bool m_bShifted = false;
    unsigned m_nBits = 0;
    int m_nBitCount = 0;
};

void putUnshifted(String& rOut, unsigned char b)
{
    rOut += b < 0x80 ? char16_t(b) : privateUseChar(b);
}

} // namespace

std::string encodeUtf7(std::u16string_view aText)
{
    Utf7Encoder aEncoder;
    for (char16_t c : aText)
        aEncoder.put(c);
    return aEncoder.finish();
}

// Surrogate pairs need no special care, as base64 carries plain UTF-16 units.
String decodeUtf7(const std::string& rText)
{
    String aOut;
    bool bShifted = false;
    unsigned nBits = 0;
    int nBitCount = 0;
    for (std::size_t i = 0; i < rText.size(); ++i) {
        auto b = static_cast<unsigned char>(rText[i]);
        if (bShifted) {
            if (int nValue = base64Value(b); nValue >= 0) {
                nBits = (nBits << 6) | unsigned(nValue);
                nBitCount += 6;
                // Three digits bring 18 bits: one unit goes out and the 2 bits left over start the
                // next.
                if (nBitCount >= 16) {
                    nBitCount -= 16;
                    aOut += char16_t((nBits >> nBitCount) & 0xFFFF);
                    nBits &= (1u << nBitCount) - 1;
                }
                continue;
            }
            // Leftover padding bits are dropped; a '-' only ends the sequence.
            bShifted = false;
            if (b == '-')
                continue;
            // A byte that is neither base64 nor '-' ends the sequence and is itself part of the
            // text.
            putUnshifted(aOut, b);
        } else if (b == '+') {
            if (i + 1 < rText.size() && rText[i + 1] == '-') {
                aOut += u'+';
                ++i;
            } else {
                // A '+' as the last byte only opens a sequence and adds nothing to the result.
                bShifted = true;
                nBits = 0;
                nBitCount = 0;
            }
        } else {
            putUnshifted(aOut, b);
        }
    }
    return aOut;
}

} // namespace com::kel::vona::detail

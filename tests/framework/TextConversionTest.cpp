// Text conversion between encodings and UTF-16: malformed input, round trips, the locale.
#include <gtest/gtest.h>

#include "support/SavedEnvironment.hpp"

#include <cstdlib>

#include <vona/Strings.hpp>
#include <vona/TextConversion.hpp>

using namespace com::kel::vona;

namespace {

// Checks the conversions between byte strings and UTF-16 with tables of known pairs and with loops
// over many byte strings. The conversions with flags go through two small helpers, so these tests
// share one set of flags. Under those flags a byte that cannot be decoded becomes the private-use
// point U+F700 plus its value, and encoding that point gives the byte back, which the round trips
// depend on. The strict pair fromUtf8 and toUtf8 keeps no such trace and writes U+FFFD instead.
// The last test changes environment variables, so it sets up their saved copy before its loop.
std::string toBytes(const String& rText, Int32 nEncoding)
{
    return convertUnicodeToText(rText, nEncoding, VONA_UNICODETOTEXT_FLAGS);
}

// The way back from toBytes. With these flags nothing is dropped: in ASCII the bytes 61 80 FF come
// out as 'a', U+F780, U+F7FF.
String toText(const std::string& rBytes, Int32 nEncoding)
{
    return convertTextToUnicode(rBytes, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
}

// One row of a table. A test may read it in both directions or in one, so whether a row has to be
// reversible depends on the table it stands in.
struct Case {
    Int32 nEncoding;
    String aText;
    // Filled from a plain literal, which ends at the first NUL, so a row cannot carry a zero byte.
    // The loops over every byte value cover that one.
    std::string aBytes;
};

// Each row must hold in both directions, so the bytes have to be the very form the encoder writes.
// For UTF-7, U+00E9 is 00000000 11101001; padded to 18 bits it splits into 0, 14 and 36, which is
// "AOk". The '-' after it is needed when 'A' follows, since 'A' would otherwise be read as more
// base64. In MS-1252 the byte 0x80 is the euro sign, while 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character and take private-use points.
const Case g_aBothWays[] = {
    { VONA_TEXTENCODING_ASCII_US, u"plain ~text", "plain ~text" },
    { VONA_TEXTENCODING_ISO_8859_1, u"\u00e9t\u00e9 \u00ff\u0080", "\xe9t\xe9 \xff\x80" },
    { VONA_TEXTENCODING_MS_1252, u"\u20ac \u0160\u0178 \u00e9", "\x80 \x8a\x9f \xe9" },
    { VONA_TEXTENCODING_MS_1252, u"\u2018q\u2019 \u2122", "\x91q\x92 \x99" },
    { VONA_TEXTENCODING_UTF8, u"\u00e9\u20ac\U0001F600", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" },
    { VONA_TEXTENCODING_UTF7, u"Hi Mom -\u263a-!", "Hi Mom -+Jjo--!" },
    { VONA_TEXTENCODING_UTF7, u"\u65e5\u672c\u8a9e", "+ZeVnLIqe-" },
    { VONA_TEXTENCODING_UTF7, u"1 + 1 = 2", "1 +- 1 = 2" },
    { VONA_TEXTENCODING_UTF7, u"a~b\\c", "a+AH4-b+AFw-c" },
    { VONA_TEXTENCODING_UTF7, u"\u00e9A", "+AOk-A" },
    { VONA_TEXTENCODING_UTF7, u"\U0001F600", "+2D3eAA-" },
    // Undecodable bytes and their private-use code points.
    { VONA_TEXTENCODING_ASCII_US, u"a\uf780\uf7ff", "a\x80\xff" },
    { VONA_TEXTENCODING_MS_1252, u"\uf781\uf78d\uf78f\uf790\uf79d", "\x81\x8d\x8f\x90\x9d" },
    { VONA_TEXTENCODING_UTF8, u"\uf7c3(\uf7ff", "\xc3(\xff" },
    { VONA_TEXTENCODING_UTF7, u"x\uf7e9y", "x\xe9y" },
    // A run of ASCII before the first other character, and after it.
    { VONA_TEXTENCODING_UTF8, u"file-000123.txt \u00e9t\u00e9 again",
        "file-000123.txt \xc3\xa9t\xc3\xa9 again" },
    { VONA_TEXTENCODING_ISO_8859_1, u"folder-0042/\u00fc.txt", "folder-0042/\xfc.txt" },
    { VONA_TEXTENCODING_UTF8, u"long-ascii-name\uf7ff", "long-ascii-name\xff" },
};

TEST(TextConversionTest, ConvertsBothWays)
{
    for (const Case& rCase : g_aBothWays) {
        // The trace names the row for both expectations below; PrintToString escapes the bytes
        // that are not printable.
        SCOPED_TRACE(testing::Message() << "encoding " << rCase.nEncoding << ", bytes "
                                        << testing::PrintToString(rCase.aBytes));
        EXPECT_EQ(toBytes(rCase.aText, rCase.nEncoding), rCase.aBytes);
        EXPECT_EQ(toText(rCase.aBytes, rCase.nEncoding), rCase.aText);
    }
}

// Strict decoding gives one U+FFFD for each rejected byte here, not one for each sequence. After
// 0xED a second byte may be at most 0x9F, so ED A0 80 fails at once and yields three replacements,
// and the cut sequence E2 82 yields two.
TEST(TextConversionTest, StrictUtf8ReplacesMalformedInput)
{
    const std::pair<std::string, String> aCases[] = {
        { "plain ascii", u"plain ascii" },
        { "ab\xef\xbf\xbd.c", u"ab\ufffd.c" }, // a real U+FFFD is one character
        { "ab\xc3(", u"ab\ufffd(" },
        { "x\xed\xa0\x80y", u"x\ufffd\ufffd\ufffdy" }, // an encoded surrogate
        { "x\xc0\xafy", u"x\ufffd\ufffdy" }, // overlong
        { "smile \xf0\x9f\x98\x80", u"smile \U0001F600" },
        { "cut \xe2\x82", u"cut \ufffd\ufffd" },
    };
    for (const auto& [aBytes, aText] : aCases) {
        SCOPED_TRACE(testing::PrintToString(aBytes));
        EXPECT_EQ(fromUtf8(aBytes), aText);
    }
    // U+1F600 is two UTF-16 units but must become a single four-byte sequence; encoding each
    // surrogate by itself would give six bytes.
    EXPECT_EQ(toUtf8(u"name \u00e9\U0001F600"), "name \xc3\xa9\xf0\x9f\x98\x80");
    // A lone surrogate has no UTF-8 form. toUtf8 writes EF BF BD for it, which is U+FFFD, where
    // the conversion with flags writes '?'.
    EXPECT_EQ(toUtf8(u"lone \xd800 high"), "lone \xef\xbf\xbd high");
}

// Encoding cannot fail on a character the target lacks: it writes '?' and goes on. U+0081 is
// refused in MS-1252 because the byte 0x81 is represented by U+F781 there, not by the control
// character of the same number.
TEST(TextConversionTest, ReplacesWhatTheEncodingLacks)
{
    // Only U+F780 to U+F7FF turn back into single bytes. U+F72F lies below that range, so UTF-8
    // encodes it like any other character: 1111 011100 101111 gives EF 9C AF.
    const Case aCases[] = {
        { VONA_TEXTENCODING_ASCII_US, u"caf\u00e9", "caf?" },
        { VONA_TEXTENCODING_ISO_8859_1, u"\u20ac5", "?5" },
        { VONA_TEXTENCODING_MS_1252, u"\u0081\u0100", "??" },
        { VONA_TEXTENCODING_ISO_8859_1, u"\U0001F600!", "?!" }, // one replacement per character
        { VONA_TEXTENCODING_UTF8, u"a\xd800z\xdc00", "a?z?" }, // lone surrogates
        // Private-use points never stand for ASCII bytes, so they cannot smuggle in a '/'.
        { VONA_TEXTENCODING_ASCII_US, u"\uf72f\uf700", "??" },
        { VONA_TEXTENCODING_UTF8, u"\uf72f", "\xef\x9c\xaf" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(toBytes(rCase.aText, rCase.nEncoding), rCase.aBytes)
            << "encoding " << rCase.nEncoding;
}

// These rows are checked in the decoding direction alone. U+F780 shows why its own UTF-8 form, EF
// 9E 80, must not be decoded to one character: the encoder would write that character as the
// single byte 80 and two bytes would be lost.
TEST(TextConversionTest, DecodesMalformedInputWithoutLosingBytes)
{
    // In the UTF-7 row "ImIDkQ" holds 36 bits: 0x2262, 0x0391 and four zero bits of padding. A
    // character outside base64 ends the shift and is then decoded itself, be it '.' or the raw
    // byte E9.
    const Case aCases[] = {
        { VONA_TEXTENCODING_UTF8, u"\uf7c0\uf7af", "\xc0\xaf" }, // overlong '/'
        { VONA_TEXTENCODING_UTF8, u"\uf7ed\uf7a0\uf780", "\xed\xa0\x80" }, // surrogate
        { VONA_TEXTENCODING_UTF8, u"\uf7f4\uf790\uf780\uf780", "\xf4\x90\x80\x80" }, // > U+10FFFF
        { VONA_TEXTENCODING_UTF8, u"\uf7e2\uf782", "\xe2\x82" }, // cut short
        // A well-formed sequence for a private-use byte point is taken as three bytes.
        { VONA_TEXTENCODING_UTF8, u"\uf7ef\uf79e\uf780", "\xef\x9e\x80" },
        { VONA_TEXTENCODING_UTF7, u"A\u2262\u0391.", "A+ImIDkQ." }, // shift ended by '.'
        { VONA_TEXTENCODING_UTF7, u"\u00e9\uf7e9", "+AOk\xe9" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(toText(rCase.aBytes, rCase.nEncoding), rCase.aText)
            << "bytes " << testing::PrintToString(rCase.aBytes);
}

// UTF-7 is left out of the loops because it can spell one text in several ways: "A" and "+AEE-"
// both decode to 'A', so not every byte string can come back unchanged.
TEST(TextConversionTest, EveryByteStringRoundTripsExactly)
{
    for (Int32 nEncoding : { VONA_TEXTENCODING_ASCII_US, VONA_TEXTENCODING_ISO_8859_1,
             VONA_TEXTENCODING_MS_1252, VONA_TEXTENCODING_UTF8 }) {
        for (int a = 0; a < 256; ++a) {
            std::string aOne(1, char(a));
            // ASSERT ends the test at the first mismatch; a broken conversion could otherwise
            // report up to 4 * (256 + 65536) = 263168 failures.
            ASSERT_EQ(toBytes(toText(aOne, nEncoding), nEncoding), aOne) << nEncoding;
            // Pairs show what single bytes cannot: C3 A9 must be joined into one character, while
            // C3 28 must leave the '(' alone.
            for (int b = 0; b < 256; ++b) {
                std::string aTwo = aOne + char(b);
                ASSERT_EQ(toBytes(toText(aTwo, nEncoding), nEncoding), aTwo) << nEncoding;
            }
        }
    }
    // Longer UTF-8 file names mixing good and bad sequences.
    for (const std::string& rName : { std::string("r\xc3\xa9sum\xe9.txt"),
             std::string("\xef\x9e\x80\xf0\x9f\x98\x80\xf0\x9f\x98"),
             std::string("\xe2\x82\xac\xe2\x82\x0a\xed\xbf\xbf") })
        EXPECT_EQ(toBytes(toText(rName, VONA_TEXTENCODING_UTF8), VONA_TEXTENCODING_UTF8), rName);
    // Already in the encoder's form: '+' is written "+-", and the bytes 80 and FE stand unshifted.
    std::string aHigh = "a\x80\xfe+-b";
    EXPECT_EQ(toBytes(toText(aHigh, VONA_TEXTENCODING_UTF7), VONA_TEXTENCODING_UTF7), aHigh);
}

// UTF-7 packs 16-bit units rather than characters, so even lone surrogates survive, which the
// UTF-8 encoder replaces. Three times U+00E9 makes 48 bits, exactly eight base64 digits without
// padding, and the literal '-' after them must not be taken for the end of the shift.
TEST(TextConversionTest, Utf7CarriesAnyUtf16Text)
{
    for (const String& rText :
        { String(u"+-+"), String(u"\u00e9\u00e9\u00e9-x"), String(u"a\xd800 \xdfff"),
            String(u"tab\tCR\rLF\n"), String(u"\u0000\u0001~"), String(u"\uffff\u0100") })
        EXPECT_EQ(toText(toBytes(rText, VONA_TEXTENCODING_UTF7), VONA_TEXTENCODING_UTF7), rText);
}

// An encoding number the converter does not know is no error; both directions fall back to ASCII
// with the same replacements.
TEST(TextConversionTest, UnknownEncodingConvertsAsAscii)
{
    EXPECT_EQ(toBytes(u"a\u00e9", 9999), "a?");
    EXPECT_EQ(toText("a\xe9", 9999), u"a\uf7e9");
    EXPECT_TRUE(toBytes(u"", VONA_TEXTENCODING_UTF7).empty());
    EXPECT_TRUE(toText("", VONA_TEXTENCODING_UTF8).empty());
}

// LC_ALL comes before LC_CTYPE, and that before LANG; the first one that is set and not empty
// decides alone. The spelling of the codeset may vary ("UTF-8", "utf8"), and what follows '@' does
// not count. A language without a codeset means ISO 8859-1, whereas "C", "POSIX" and a codeset
// without a match here mean ASCII.
TEST(TextConversionTest, SystemEncodingFollowsTheLocale)
{
    struct LocaleCase {
        // A null pointer stands for a variable that is not set, which differs from the empty
        // string in the last row.
        const char* pAll;
        const char* pCtype;
        const char* pLang;
        Int32 nExpected;
    };
    const LocaleCase aCases[] = {
        { nullptr, nullptr, nullptr, VONA_TEXTENCODING_ASCII_US },
        { nullptr, nullptr, "C", VONA_TEXTENCODING_ASCII_US },
        { nullptr, nullptr, "POSIX", VONA_TEXTENCODING_ASCII_US },
        { nullptr, nullptr, "en_US.UTF-8", VONA_TEXTENCODING_UTF8 },
        { nullptr, nullptr, "de_DE.utf8@euro", VONA_TEXTENCODING_UTF8 },
        { nullptr, nullptr, "C.UTF-8", VONA_TEXTENCODING_UTF8 },
        { nullptr, nullptr, "fr_FR.ISO-8859-1", VONA_TEXTENCODING_ISO_8859_1 },
        { nullptr, nullptr, "en_US", VONA_TEXTENCODING_ISO_8859_1 },
        { nullptr, nullptr, "fr_FR.CP1252", VONA_TEXTENCODING_MS_1252 },
        { nullptr, nullptr, "ja_JP.eucJP", VONA_TEXTENCODING_ASCII_US },
        { "C.UTF-8", "C", "en_US.ISO-8859-1", VONA_TEXTENCODING_UTF8 },
        { nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", VONA_TEXTENCODING_ISO_8859_1 },
        { "", "en_US.UTF-8", "C", VONA_TEXTENCODING_UTF8 }, // empty counts as unset
    };
    // Has to stand before the first set call and name every variable the loop changes; one added
    // to the loop belongs in this list too.
    test::SavedEnvironment aRestore({ "LC_ALL", "LC_CTYPE", "LANG" });
    for (const LocaleCase& rCase : aCases) {
        // All three are set in each round, because a value left from the row before could outrank
        // the one under test.
        test::SavedEnvironment::set("LC_ALL", rCase.pAll);
        test::SavedEnvironment::set("LC_CTYPE", rCase.pCtype);
        test::SavedEnvironment::set("LANG", rCase.pLang);
        // The answer must follow the environment at each call, so it cannot be cached in the
        // process. The message prints "-" for null, since a null char pointer must not be
        // streamed.
        EXPECT_EQ(getSystemTextEncoding(), rCase.nExpected)
            << (rCase.pAll ? rCase.pAll : "-") << " " << (rCase.pCtype ? rCase.pCtype : "-") << " "
            << (rCase.pLang ? rCase.pLang : "-");
    }
}

} // namespace

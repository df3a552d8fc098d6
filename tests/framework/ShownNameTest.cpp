// Names shown as ls shows them: plain when every byte is a printable character of the encoding.
#include <gtest/gtest.h>

#include <vona/ShownName.hpp>
#include <vona/TextConversion.hpp>

using namespace com::kel::vona;

namespace {

// Runs shownName over a table of name bytes, encoding and expected text, so that the same bytes
// come out plain under one encoding and as a $'...' shell literal under another.
TEST(ShownNameTest, ANameIsShownPlainOnlyWhenTheEncodingPrintsEveryByte)
{
    struct Case {
        std::string aName;
        Int32 nEncoding;
        std::string aShown;
    };
    // Escapes go byte by byte: \xc3\xa9 is one UTF-8 letter but two foreign bytes in ASCII, hence
    // \303\251. Well-formed UTF-8 is not enough: \xc2\x9b encodes a control character.
    const Case aCases[] = {
        { "plain name", VONA_TEXTENCODING_UTF8, "plain name" },
        { "caf\xc3\xa9", VONA_TEXTENCODING_UTF8, "caf\xc3\xa9" },
        { "caf\xc3\xa9", VONA_TEXTENCODING_ASCII_US, "$'caf\\303\\251'" },
        { "caf\xe9", VONA_TEXTENCODING_UTF8, "$'caf\\351'" },
        { "caf\xe9", VONA_TEXTENCODING_ISO_8859_1, "caf\xe9" },
        { "c1\xc2\x9b", VONA_TEXTENCODING_UTF8, "$'c1\\302\\233'" },
        { "over\xc0\xaf", VONA_TEXTENCODING_UTF8, "$'over\\300\\257'" },
        { "a\nb", VONA_TEXTENCODING_UTF8, "$'a\\nb'" },
        { "it's\x1b", VONA_TEXTENCODING_UTF8, "$'it\\'s\\033'" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(shownName(rCase.aName, rCase.nEncoding), rCase.aShown) << rCase.aName;
}

} // namespace

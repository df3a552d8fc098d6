// The section list: reading keys of ini-style files by section and writing them back.
#include <gtest/gtest.h>

#include "kinds/SectionList.hpp"
#include "support/TempTree.hpp"
#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>

#include <utility>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

namespace {

class SectionListTest : public ::testing::Test {
protected:
    SectionList readText(const std::string& rText)
    {
        SectionList aList;
        aList.read(
            Reference<io::XInputStream>(new FileInStream(m_aTree.writeFile("in.url", rText))));
        return aList;
    }

    std::string writeText(const SectionList& rList)
    {
        std::string aPath = m_aTree.path("out.url");
        rList.write(Reference<io::XOutputStream>(new FileOutStream(aPath)));
        return m_aTree.readFile("out.url");
    }

    test::TempTree m_aTree;
};

} // namespace

TEST_F(SectionListTest, ReadsKeysByTheRules)
{
    struct Case {
        const char* pText;
        const char16_t* pKey;
        const char16_t* pValue;
    };
    const Case aCases[] = {
        { "file:///x\r\n[InternetShortcut]\r\nURL=x\r\n", u"URL", u"x" },
        { "[InternetShortcut]\nURL = x\n", u"URL ", u" x" },
        { "[InternetShortcut]\nA=1\nA=2\n", u"A", u"2" },
        { "[InternetShortcut]\nA=1\n[InternetShortcut]\nB=2\n", u"A", u"1" },
        { "[InternetShortcut]\nA=1\n[InternetShortcut]\nB=2\n", u"B", u"2" },
        { "[InternetShortcut]\nV=a=b\n", u"V", u"a=b" },
        { "[12345678901234567]\nK=main\n", u"K", u"main" },
        { "[DEFAULT]\nK=v\n", u"K", u"v" },
        { "[InternetShortcut]\n=x\nnoequals\n", u"", u"" },
        { "URL=x\nTitle=y\n", u"URL", u"" },
        { "[InternetShortcut]\n[x=y\n", u"[x", u"y" },
        { "[InternetShortcut]\nT=caf\xe9\n", u"T", u"caf\u00e9" },
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(readText(rCase.pText).getValue(rCase.pKey), String(rCase.pValue)) << rCase.pText;
}

TEST_F(SectionListTest, OtherSectionsHoldUtf7AndKeepTheirHeaders)
{
    SectionList aList
        = readText("[InternetShortcut]\r\nURL=u\r\n[InternetShortcut-A.W]\r\nN=+AOk-t+AOk-\r\n"
                   "[InternetShortcut-Ignored]\r\nK=v\r\n");
    // Keys of other sections count as keys of the list; the main section wins a lookup.
    Sequence<String> aKeys = aList.getAllKeys();
    EXPECT_EQ(std::count(aKeys.begin(), aKeys.end(), String(u"N")), 1);
    EXPECT_EQ(std::count(aKeys.begin(), aKeys.end(), String(u"K")), 0);

    // A list made in memory is written in the format's own layout, and reads back to the
    // same keys and headers.
    SectionList aMade;
    aMade.setValue(u"URL", u"u");
    std::string aFirst = writeText(aMade);
    EXPECT_EQ(aFirst, "u\r\n[InternetShortcut]\r\nURL=u\r\n\r\n");
    EXPECT_EQ(writeText(readText(aFirst)), aFirst);
    const std::string aOther = "[InternetShortcut-A.W]\r\nN=+AOk-t+AOk-\r\n";
    EXPECT_EQ(writeText(readText(aOther)), aOther);
}

TEST_F(SectionListTest, WritesAnEmptyListAndRefusesWhatTheFormatCannotHold)
{
    SectionList aList;
    EXPECT_EQ(writeText(aList), "\r\n[InternetShortcut]\r\n\r\n");
    for (const auto& [pKey, pValue] :
        { std::pair { u"", u"v" }, { u"a=b", u"v" }, { u"a\nb", u"v" }, { u"k", u"v\r" } })
        EXPECT_FALSE(aList.setValue(pKey, pValue)) << toUtf8(pKey);
    EXPECT_EQ(aList.getAllKeys().getLength(), 0);

    SectionList aRead = readText("[InternetShortcut]\nURL=x\n");
    EXPECT_FALSE(aRead.isModified());
    EXPECT_FALSE(aRead.setValue(u"", u"v"));
    EXPECT_FALSE(aRead.isModified());
    EXPECT_TRUE(aRead.setValue(u"Title", u"T"));
    EXPECT_TRUE(aRead.isModified());
    EXPECT_EQ(aRead.getValue(u"Title"), u"T");
}

// Writing keys of a file that was read changes their lines and nothing else:
// other sections, comments, unknown lines, their order and line ends stay.
TEST_F(SectionListTest, WritingKeysChangesTheirLinesOnly)
{
    const std::string aShortcut = "[InternetShortcut]\r\nURL=http://site/\r\nIconIndex=0\r\n"
                                  "; comment\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
                                  "Prop3=19,11\r\n[DEFAULT]\r\nBASEURL=http://site/\r\n";
    struct Case {
        std::string aInput;
        std::vector<std::pair<String, String>> aSet;
        std::string aOutput;
    };
    const Case aCases[] = {
        { aShortcut, {}, aShortcut },
        { aShortcut, { { u"IconIndex", u"1" } },
            "[InternetShortcut]\r\nURL=http://site/\r\nIconIndex=1\r\n"
            "; comment\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
            "Prop3=19,11\r\n[DEFAULT]\r\nBASEURL=http://site/\r\n" },
        { aShortcut, { { u"BASEURL", u"http://other/" }, { u"Title", u"T" } },
            "[InternetShortcut]\r\nURL=http://site/\r\nIconIndex=0\r\nTitle=T\r\n"
            "; comment\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
            "Prop3=19,11\r\n[DEFAULT]\r\nBASEURL=http://other/\r\n" },
        // Line ends as the file has them, a last line without one, the last of two values.
        { "[InternetShortcut]\nA=1\nA=2\n\n# note", { { u"A", u"3" }, { u"B", u"4" } },
            "[InternetShortcut]\nA=1\nA=3\nB=4\n\n# note" },
        { "[InternetShortcut]\rK=v", { { u"K", u"w" }, { u"N", u"n" } },
            "[InternetShortcut]\rK=w\rN=n" },
        // Lone CRs before an empty line that ends with LF: the new line ends with CR LF, or
        // the two would read back as one end and the empty line would be gone.
        { "[InternetShortcut]\rA=1\n\n# note", { { u"B", u"2" } },
            "[InternetShortcut]\rA=1\nB=2\r\n\n# note" },
        // The bare URL line the writer puts first follows the URL.
        { "http://a/\r\n[InternetShortcut]\r\nURL=http://a/\r\n\r\n", { { u"URL", u"http://b/" } },
            "http://b/\r\n[InternetShortcut]\r\nURL=http://b/\r\n\r\n" },
        // No main header: the new key gets one of its own at the end.
        { "[InternetShortcut-X.W]\r\nK=v\r\n", { { u"K", u"w" } },
            "[InternetShortcut-X.W]\r\nK=v\r\n[InternetShortcut]\r\nK=w\r\n" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.aInput);
        SectionList aList = readText(rCase.aInput);
        for (const auto& [rKey, rValue] : rCase.aSet)
            ASSERT_TRUE(aList.setValue(rKey, rValue));
        const std::string aWritten = writeText(aList);
        EXPECT_EQ(aWritten, rCase.aOutput);
        SectionList aAgain = readText(aWritten);
        for (const auto& [rKey, rValue] : rCase.aSet)
            EXPECT_EQ(aAgain.getValue(rKey), rValue);
    }
}

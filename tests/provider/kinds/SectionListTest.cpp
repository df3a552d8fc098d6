#include <gtest/gtest.h>

#include "kinds/SectionList.hpp"
#include "support/TempTree.hpp"
#include <filehelper/FileInStream.hpp>
#include <filehelper/FileOutStream.hpp>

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

    std::string aFirst = writeText(aList);
    EXPECT_NE(aFirst.find("[InternetShortcut-A.W]\r\nN=+AOk-t+AOk-\r\n"), std::string::npos)
        << aFirst;
    EXPECT_EQ(aFirst.find(".W.W"), std::string::npos);
    EXPECT_EQ(aFirst.rfind("u\r\n[InternetShortcut]\r\nURL=u\r\n\r\n", 0), 0u) << aFirst;

    // From the second write on the bytes stay the same.
    std::string aSecond = writeText(readText(aFirst));
    EXPECT_EQ(writeText(readText(aSecond)), aSecond);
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

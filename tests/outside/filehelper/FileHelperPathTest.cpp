// Path helpers of the file helper: normalising names, base names, folders, extensions.
#include <filehelper/file_helper.hpp>

#include <gtest/gtest.h>

using com::kel::vona::hierarchy::file_helper;

namespace {

// Runs the textual path helpers over tables of literals, so the paths named here need not exist on
// disk. One test compares a single output per input; the other checks base name, folder and
// extension of the same path together. A mismatch is reported with its input, which shown turns
// into a narrow string for the message.
struct Case {
    const char16_t* pIn;
    const char16_t* pOut;
};

std::string shown(const vona::String& rText)
{
    return std::string(rText.begin(), rText.end()); // the tables are ASCII
}

TEST(FileHelperPath, NormalizeFileName)
{
    // A ".." cancels the name before it. With nothing left to cancel it is dropped at the root but
    // kept in a relative path: "/a/../../b" gives "/b", while "a/../../b" gives "../b". A relative
    // path that cancels out entirely becomes ".", yet empty input stays empty.
    const Case aCases[] = {
        { u"", u"" },
        { u"/", u"/" },
        { u"//", u"/" },
        { u"/a//b///c", u"/a/b/c" },
        { u"/a/./b/.", u"/a/b" },
        { u"/a/b/", u"/a/b" },
        { u"/a/b/../c", u"/a/c" },
        { u"/a/../../b", u"/b" },
        { u"/..", u"/" },
        { u"/a/b/../..", u"/" },
        { u"a/b/../c", u"a/c" },
        { u"./a/", u"a" },
        { u"a/..", u"." },
        { u".", u"." },
        { u"../a", u"../a" },
        { u"a/../../b", u"../b" },
        { u"name", u"name" },
        { u"...", u"..." },
        { u"/a/..b/.c", u"/a/..b/.c" },
        { u"/h\u00f6me/\u6587", u"/h\u00f6me/\u6587" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(file_helper::normalizeFileName(rCase.pIn), rCase.pOut)
            << "input \"" << shown(rCase.pIn) << "\"";
}

TEST(FileHelperPath, BasenameDirnameExtension)
{
    struct Row {
        const char16_t* pPath;
        const char16_t* pBase;
        const char16_t* pDir;
        const char16_t* pExtension;
    };
    // A trailing slash is ignored before splitting. The extension is what follows the last dot of
    // the base name, so a dot in a folder name does not count and ".hidden" has the extension
    // "hidden".
    const Row aRows[] = {
        { u"/home/u/doc.url", u"doc.url", u"/home/u", u"url" },
        { u"/home/u/Desktop/", u"Desktop", u"/home/u", u"" },
        { u"/top", u"top", u"/", u"" },
        { u"/", u"", u"/", u"" },
        { u"", u"", u".", u"" },
        { u"plain", u"plain", u".", u"" },
        { u"a/b.tar.gz", u"b.tar.gz", u"a", u"gz" },
        { u"/x.d/file", u"file", u"/x.d", u"" },
        { u"/x/.hidden", u".hidden", u"/x", u"hidden" },
        { u"/x/trailing.", u"trailing.", u"/x", u"" },
        { u"//only", u"only", u"/", u"" },
    };
    for (const Row& rRow : aRows) {
        SCOPED_TRACE("path \"" + shown(rRow.pPath) + "\"");
        EXPECT_EQ(file_helper::basename(rRow.pPath), rRow.pBase);
        EXPECT_EQ(file_helper::dirname(rRow.pPath), rRow.pDir);
        EXPECT_EQ(file_helper::getExtension(rRow.pPath), rRow.pExtension);
    }
}

} // namespace

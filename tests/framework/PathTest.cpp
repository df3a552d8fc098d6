// Lexical paths, name conversion and both file URL forms, by tables.
#include <gtest/gtest.h>

#include <vona/Path.hpp>

using namespace com::kel::vona;

namespace {

// Runs tables of paths and URLs through the path functions, mostly once as bytes and once as
// String, which must agree. A Lexical row holds the input path and then what normalizePath,
// basenameOf, dirnameOf and extensionOf must give for it. The URL tables come in two kinds: pairs
// that hold in both directions, and spellings that are only read. The last test takes every byte
// but zero through both URL forms and back.
struct Lexical {
    std::string aPath, aNormal, aBase, aDir, aExtension;
};

// Only the normal form resolves dots; base and folder are cut from the text as given.
// "./a/../../b/" loses "." and the pair "a/..", keeps the second ".." and becomes "../b", while
// its folder stays "./a/../..". At the root ".." has nowhere to go, so "/.." becomes "/". A
// leading dot does start an extension, but a dot in a folder's name does not.
const Lexical g_aLexical[] = {
    { "", "", "", ".", "" },
    { "/", "/", "", "/", "" },
    { "..", "..", "..", ".", "" },
    { "/..", "/", "..", "/", "" },
    { "a/..", ".", "..", "a", "" },
    { "./a/../../b/", "../b", "b", "./a/../..", "" },
    { "//a//b/./c.tar.gz//", "/a/b/c.tar.gz", "c.tar.gz", "//a//b/.", "gz" },
    { "/a/b/../c", "/a/c", "c", "/a/b/..", "" },
    { "name.url", "name.url", "name.url", ".", "url" },
    { ".hidden", ".hidden", ".hidden", ".", "hidden" },
    { "/top", "/top", "top", "/", "" },
    { "/dir.x/file", "/dir.x/file", "file", "/dir.x", "" },
    { "a.b/", "a.b", "a.b", ".", "b" },
    { "/a/b.", "/a/b.", "b.", "/a", "" },
};

TEST(PathTest, LexicalRulesAgreeForBytesAndStrings)
{
    for (const Lexical& r : g_aLexical) {
        SCOPED_TRACE(r.aPath);
        EXPECT_EQ(normalizePath(r.aPath), r.aNormal);
        EXPECT_EQ(basenameOf(r.aPath), r.aBase);
        EXPECT_EQ(dirnameOf(r.aPath), r.aDir);
        EXPECT_EQ(extensionOf(r.aPath), r.aExtension);
        const String aText = pathToString(r.aPath, VONA_TEXTENCODING_ASCII_US);
        EXPECT_EQ(normalizePath(aText), pathToString(r.aNormal, VONA_TEXTENCODING_ASCII_US));
        EXPECT_EQ(basenameOf(aText), pathToString(r.aBase, VONA_TEXTENCODING_ASCII_US));
        EXPECT_EQ(basenameView(aText), pathToString(r.aBase, VONA_TEXTENCODING_ASCII_US));
        EXPECT_EQ(dirnameOf(aText), pathToString(r.aDir, VONA_TEXTENCODING_ASCII_US));
        EXPECT_EQ(extensionOf(aText), pathToString(r.aExtension, VONA_TEXTENCODING_ASCII_US));
    }
}

TEST(PathTest, SplitDropsEmptyComponentsAndJoinPutsOneSlash)
{
    EXPECT_EQ(splitPath(std::string("/a//b/")), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(splitPath(std::string("/")).empty());
    EXPECT_TRUE(splitPath(String()).empty());
    EXPECT_EQ(splitPath(String(u"x/y")), (std::vector<String> { u"x", u"y" }));
    EXPECT_EQ(joinPath(std::string("/"), std::string("a")), "/a");
    EXPECT_EQ(joinPath(std::string("/a"), std::string("b")), "/a/b");
    // An empty folder adds no slash, or a relative name would turn into an absolute one.
    EXPECT_EQ(joinPath(std::string(""), std::string("b")), "b");
    EXPECT_EQ(joinPath(String(u"/a/"), String(u"b")), u"/a/b");
}

// As the desktop's own tools write these names.
const std::pair<std::string, std::string> g_aUris[] = {
    { "/", "file:///" },
    { "/a b", "file:///a%20b" },
    { "/100%", "file:///100%25" },
    { "/x#y/q?x/a;b", "file:///x%23y/q%3Fx/a%3Bb" },
    { "/e=mc2/a+b&c,d@e:f!g'h(i)*j~k$l", "file:///e=mc2/a+b&c,d@e:f!g'h(i)*j~k$l" },
    { "/bs\\x/sq[1]/brace{}", "file:///bs%5Cx/sq%5B1%5D/brace%7B%7D" },
    { "/tab\tx", "file:///tab%09x" },
    { "/caf\xe9", "file:///caf%E9" },
    { "/na\xc3\xafve", "file:///na%C3%AFve" },
};

TEST(PathTest, FileUrisAreWrittenAsDesktopToolsWriteThem)
{
    // Each pair is checked both ways. Escapes stand for bytes, not characters: the lone byte e9
    // gives %E9, while the two bytes c3 af give %C3%AF.
    for (const auto& [aPath, aUri] : g_aUris) {
        EXPECT_EQ(pathToFileUri(aPath), aUri);
        EXPECT_EQ(fileUriToPath(aUri), aPath);
    }
}

// Spellings accepted or refused on reading only. Scheme and localhost match in any case, %2f
// becomes a real slash, and ".." is kept as it stands. An escape that is cut short, not
// hexadecimal or zero refuses the whole URL.
const std::pair<std::string, std::optional<std::string>> g_aReadUris[] = {
    { "file://localhost/", "/" },
    { "FILE://LocalHost/a%2fb", "/a/b" },
    { "file:///a/../b", "/a/../b" },
    { "file:///caf%e9", "/caf\xe9" },
    { "", std::nullopt },
    { "file://", std::nullopt },
    { "file://localhost", std::nullopt },
    { "file://host/a", std::nullopt },
    { "file:/a", std::nullopt },
    { "http:///a", std::nullopt },
    { "file:///a%2", std::nullopt },
    { "file:///a%zz", std::nullopt },
    { "file:///a%00b", std::nullopt },
};

TEST(PathTest, OnlyLocalWellFormedFileUrisNameAPath)
{
    for (const auto& [aUri, aPath] : g_aReadUris) {
        SCOPED_TRACE(aUri);
        EXPECT_EQ(fileUriToPath(aUri), aPath);
        EXPECT_EQ(fileUriToPath(pathToString(aUri, VONA_TEXTENCODING_UTF8)), aPath);
    }
    // A character written out becomes its UTF-8 bytes c3 a9, while the escape beside it stays the
    // single byte e9.
    EXPECT_EQ(fileUriToPath(String(u"file:///\u00e9%E9")), "/\xc3\xa9\xe9");
}

TEST(PathTest, AFileUriIsToldFromAPathByItsScheme)
{
    // Only the scheme is looked at: "file:a" counts here, though a file URL without the two
    // slashes names no path for fileUriToPath.
    for (const char* pUri : { "file:///a", "FILE:///a", "File://localhost/a", "file:a" })
        EXPECT_TRUE(hasFileScheme(pUri)) << pUri;
    for (const char* pPath : { "/a", "a", "file", "files:/a", "./file:a", "" })
        EXPECT_FALSE(hasFileScheme(pPath)) << pPath;
}

TEST(PathTest, EveryByteSurvivesBothUrlForms)
{
    // Zero is left out because it ends a path. The counter is an int, since an unsigned char could
    // never pass 0xFF and end the loop.
    for (int nByte = 1; nByte <= 0xFF; ++nByte) {
        const std::string aPath = std::string("/d/a") + char(nByte) + "b";
        SCOPED_TRACE(nByte);
        const std::string aUri = pathToFileUri(aPath);
        EXPECT_EQ(aUri.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-._~/!$&'()*+,=:@%"),
            std::string::npos);
        EXPECT_EQ(fileUriToPath(aUri), aPath);
        // From 0x80 on, the byte followed by "b" is malformed UTF-8 and is outside ASCII, yet the
        // path must come back unchanged under these encodings too.
        for (Int32 nEncoding :
            { VONA_TEXTENCODING_UTF8, VONA_TEXTENCODING_ISO_8859_1, VONA_TEXTENCODING_ASCII_US }) {
            const String aIdentifier = fileIdentifier(pathToString(aPath, nEncoding));
            ASSERT_TRUE(aIdentifier.starts_with(u"file:///d/a"));
            const std::optional<String> aBack = identifierPath(aIdentifier);
            ASSERT_TRUE(aBack);
            EXPECT_EQ(stringToPath(*aBack, nEncoding), aPath);
        }
    }
    // An identifier without a path gives an empty String, not nullopt as fileUriToPath does for
    // the same text; nullopt is for another scheme.
    EXPECT_EQ(identifierPath(u"file://"), String());
    EXPECT_EQ(identifierPath(u"vnd.sun.star.trash:///a"), std::nullopt);
}

} // namespace

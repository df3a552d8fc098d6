// MIME types from a database folder's mime.cache: the same answers as its globs2 would give, the
// cache used only while it is current, and damaged caches read safely.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// The type by the name alone (no such file), read with a database made for the environment as it
// is now.
std::string mimeOf(const std::string& rPath)
{
    return toUtf8(infoFor(makeConnector(), rPath).mimetype);
}

struct CachedPattern {
    std::string aPattern; // a literal name, or "*suffix"
    std::string aType;
    std::uint32_t nWeight = 50;
    bool bCaseSensitive = false;
};

// A mime.cache as update-mime-database lays it out (version 1.2): the literal names sorted, the
// suffixes in a tree read from their last character, leaves first in each node's children, the
// generic icon names by type, the other lists empty. Patterns are written as given: the writer
// lowers case-insensitive ones.
class CacheWriter {
public:
    std::string write(const std::vector<CachedPattern>& rPatterns,
        const std::map<std::string, std::string>& rGenericIcons)
    {
        std::vector<const CachedPattern*> aLiterals;
        Node aRoot;
        for (const CachedPattern& rPattern : rPatterns) {
            if (rPattern.aPattern.front() != '*') {
                aLiterals.push_back(&rPattern);
                continue;
            }
            Node* pNode = &aRoot;
            const std::u32string aSuffix = characters(rPattern.aPattern.substr(1));
            for (auto it = aSuffix.rbegin(); it != aSuffix.rend(); ++it)
                pNode = &pNode->aChildren[*it];
            pNode->aLeaves.push_back(&rPattern);
        }
        std::stable_sort(aLiterals.begin(), aLiterals.end(),
            [](auto* pA, auto* pB) { return pA->aPattern < pB->aPattern; });
        put16(1), put16(2);
        for (int i = 0; i < 9; ++i)
            put32(0);
        const std::uint32_t nEmpty = here();
        put32(0), put32(0); // an empty list (or a tree without roots)
        for (std::uint32_t nHeader : { 4u, 8u, 20u, 24u, 28u, 32u })
            patch32(nHeader, nEmpty);
        patch32(36, here());
        put32(rGenericIcons.size());
        for (const auto& [rType, rIcon] : rGenericIcons)
            text(rType), text(rIcon);
        patch32(12, here());
        put32(aLiterals.size());
        for (const CachedPattern* pLiteral : aLiterals) {
            text(pLiteral->aPattern), text(pLiteral->aType);
            put32(flags(*pLiteral));
        }
        patch32(16, here());
        put32(aRoot.aChildren.size() + aRoot.aLeaves.size());
        const std::uint32_t nFirst = here();
        put32(0);
        patch32(nFirst, writeNodes(aRoot));
        for (auto& [nAt, aText] : m_aTexts) {
            patch32(nAt, here());
            m_aFile += aText + '\0';
        }
        return m_aFile;
    }

private:
    struct Node {
        std::map<char32_t, Node> aChildren;
        std::vector<const CachedPattern*> aLeaves;
    };

    static std::u32string characters(const std::string& rUtf8)
    {
        std::u32string aResult;
        for (std::size_t i = 0; i < rUtf8.size();) {
            const auto nLead = static_cast<unsigned char>(rUtf8[i]);
            const std::size_t nLength = nLead < 0x80 ? 1 : nLead < 0xE0 ? 2 : nLead < 0xF0 ? 3 : 4;
            char32_t c = nLength == 1 ? nLead : nLead & (0x7F >> nLength);
            for (std::size_t j = 1; j < nLength; ++j)
                c = c << 6 | (static_cast<unsigned char>(rUtf8[i + j]) & 0x3F);
            aResult += c;
            i += nLength;
        }
        return aResult;
    }
    static std::uint32_t flags(const CachedPattern& rPattern)
    {
        return rPattern.nWeight | (rPattern.bCaseSensitive ? 0x100 : 0);
    }
    std::uint32_t here() const { return static_cast<std::uint32_t>(m_aFile.size()); }
    void put16(std::uint32_t n) { m_aFile += char(n >> 8), m_aFile += char(n); }
    void put32(std::uint32_t n) { put16(n >> 16), put16(n & 0xffff); }
    void patch32(std::size_t nAt, std::uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            m_aFile[nAt + i] = char(n >> (24 - 8 * i));
    }
    // An offset to a text written at the end.
    void text(const std::string& rText)
    {
        m_aTexts.emplace_back(here(), rText);
        put32(0);
    }
    // The node's children as one list; the offset of that list.
    std::uint32_t writeNodes(const Node& rNode)
    {
        const std::uint32_t nList = here();
        for (const CachedPattern* pLeaf : rNode.aLeaves) {
            put32(0), text(pLeaf->aType);
            put32(flags(*pLeaf));
        }
        std::vector<std::pair<std::uint32_t, const Node*>> aLater;
        for (const auto& [c, rChild] : rNode.aChildren) {
            put32(c), put32(rChild.aChildren.size() + rChild.aLeaves.size());
            aLater.emplace_back(here(), &rChild);
            put32(0);
        }
        for (auto [nAt, pChild] : aLater)
            patch32(nAt, writeNodes(*pChild));
        return nList;
    }

    std::string m_aFile;
    std::vector<std::pair<std::uint32_t, std::string>> m_aTexts;
};

std::string mimeCache(const std::vector<CachedPattern>& rPatterns,
    const std::map<std::string, std::string>& rGenericIcons = {})
{
    return CacheWriter().write(rPatterns, rGenericIcons);
}

// Sets the file's modification time this many seconds from now.
void age(const std::string& rPath, int nSeconds)
{
    struct timespec aTimes[2] {};
    ::clock_gettime(CLOCK_REALTIME, &aTimes[0]);
    aTimes[0].tv_sec += nSeconds;
    aTimes[1] = aTimes[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, rPath.c_str(), aTimes, 0), 0) << rPath;
}

// A system database whose globs2 and mime.cache disagree, so that each answer shows which was
// read, beside a user database of globs2 alone.
class CachedDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_aGlobs = m_aTree.writeFile("system/mime/globs2",
            "50:text/x-globs:*.txt\n"
            "55:text/x-general:*.g[0-9]\n"
            "50:text/x-hidden:*.hid\n");
        age(m_aGlobs, -10);
        writeCache(mimeCache(
            {
                { "*.txt", "text/x-cached" },
                { "Core", "text/x-core", 50, true },
                { "makefile", "text/x-make" },
                { "notes.txt", "text/x-notes" },
                { "*.C", "text/x-cpp", 50, true },
                { "*.gz", "text/x-gz" },
                { "*.tar.gz", "text/x-tgz" },
                { "*.w", "text/x-light", 40 },
                { "*.w", "text/x-heavy", 80 },
                { "*.eq", "text/x-first" },
                { "*.eq", "text/x-second" },
                { "*.ui", "text/x-system" },
                { "*.g1", "text/x-suffix" },
                { "*.\xC3\xA9", "text/x-accent" },
                { "*.hid", "text/x-hidden" },
            },
            { { "text/x-cached", "x-from-cache" }, { "text/x-cpp", "x-cpp-from-cache" } }));
        m_aTree.writeFile(
            "system/mime/generic-icons", "text/x-cached:x-from-file\ntext/x-cpp:x-cpp-from-file\n");
        m_aTree.writeFile("home/.local/share/mime/globs2",
            "50:text/x-hidden:__NOGLOBS__\n"
            "50:text/x-user:*.ui\n");
    }

    void writeCache(const std::string& rContents)
    {
        age(m_aTree.writeFile("system/mime/mime.cache", rContents), -5);
    }
    std::string typeOf(const std::string& rName) { return mimeOf(m_aTree.path("absent/") + rName); }

    TempTree m_aTree;
    std::string m_aGlobs;
    ScopedEnv m_aDirs { "XDG_DATA_DIRS", m_aTree.path("system") };
};

TEST_F(CachedDatabase, CurrentCacheAnswersByTheRulesOfGlobs)
{
    const struct {
        const char* pName;
        const char* pType;
    } aCases[] = {
        { "a.txt", "text/x-cached" }, // the cache, not globs2
        { "Core", "text/x-core" }, // a case-sensitive literal name
        { "core", "application/octet-stream" }, //
        { "MakeFile", "text/x-make" }, // other literal names ignore case
        { "x.C", "text/x-cpp" }, // a case-sensitive suffix
        { "x.c", "application/octet-stream" }, //
        { "A.TAR.GZ", "text/x-tgz" }, // the longest suffix, in any case
        { "a.gz", "text/x-gz" }, //
        { "a.w", "text/x-heavy" }, // the heavier of two
        { "a.eq", "text/x-first" }, // of equal weights, the first
        { "a.ui", "text/x-user" }, // ... and the user's folder before the system's
        { "caf.\xC3\xA9", "text/x-accent" }, // characters past ASCII
        { "caf.\xC3\x89", "application/octet-stream" }, // only ASCII letters are folded
        { "bad\xA9", "application/octet-stream" }, // bytes that are no character
        { "x.hid", "application/octet-stream" }, // hidden by the user's database
        { "x.g2", "text/x-general" }, // general patterns come from globs2
        { "x.g1", "text/x-general" }, // ... and beat a lighter suffix
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(typeOf(rCase.pName), rCase.pType) << rCase.pName;
}

TEST_F(CachedDatabase, NamesEndingAlikeKeepTheirOwnTypes)
{
    // Each name's type when it is the only one asked, against one database asked them all in
    // turn (and in the other order): what it learnt from one name must not decide another that
    // a literal name, a longer suffix, its case or a general pattern gives another type.
    const std::vector<std::string> aNames { "a.gz", "ar.gz", "a.tar.gz", "B.TAR.GZ", "b.gz", "a.c",
        "a.C", "b.c", "a.txt", "notes.txt", "NOTES.TXT", "b.txt", ".txt", "x.g1", "y.g1", "x.hid",
        "y.hid", "a.ui", "b.ui", "caf.\xC3\xA9", "x.\xC3\xA9", "x.\xC3\x89", "a.w", "b.w" };
    std::vector<std::string> aAlone;
    for (const std::string& rName : aNames)
        aAlone.push_back(typeOf(rName));
    EXPECT_EQ(aAlone[2], "text/x-tgz");
    EXPECT_EQ(aAlone[9], "text/x-notes");
    for (const bool bReversed : { false, true }) {
        auto xConnector = makeConnector();
        for (std::size_t n = 0; n < aNames.size(); ++n) {
            const std::size_t i = bReversed ? aNames.size() - 1 - n : n;
            EXPECT_EQ(toUtf8(infoFor(xConnector, m_aTree.path("absent/") + aNames[i]).mimetype),
                aAlone[i])
                << aNames[i] << (bReversed ? " (asked in the other order)" : "");
        }
    }
}

TEST_F(CachedDatabase, IconNamesComeFromTheCurrentCache)
{
    m_aTree.writeFile("system/icons/hicolor/index.theme",
        "[Icon Theme]\nDirectories=48x48/mimetypes\n[48x48/mimetypes]\nSize=48\nType=Fixed\n");
    for (const char* pIcon :
        { "x-from-cache", "x-from-file", "x-from-user", "x-cpp-from-cache", "x-cpp-from-file" })
        m_aTree.writeFile(
            std::string("system/icons/hicolor/48x48/mimetypes/") + pIcon + ".png", "x");
    // The user's folder, read from its files, comes before the system's cache.
    m_aTree.writeFile("home/.local/share/mime/generic-icons", "text/x-cached:x-from-user\n");
    auto iconOf = [&](const std::string& rName) {
        const std::string aPath
            = toUtf8(infoFor(makeConnector(), m_aTree.path("absent/") + rName).iconfile);
        return aPath.substr(aPath.rfind('/') + 1);
    };
    EXPECT_EQ(iconOf("x.C"), "x-cpp-from-cache.png");
    EXPECT_EQ(iconOf("a.txt"), "x-from-user.png");
}

TEST_F(CachedDatabase, CacheOlderThanItsGlobsIsNotUsed)
{
    age(m_aGlobs, 0);
    EXPECT_EQ(typeOf("a.txt"), "text/x-globs");
    EXPECT_EQ(typeOf("x.C"), "application/octet-stream");
    // Without its globs2 the folder has no patterns, cache or not.
    ASSERT_EQ(::unlink(m_aGlobs.c_str()), 0);
    EXPECT_EQ(typeOf("a.txt"), "application/octet-stream");
}

TEST_F(CachedDatabase, DamagedCacheIsReadSafely)
{
    const std::string aGood
        = mimeCache({ { "*.txt", "text/x-cached" }, { "Core", "text/x-core", 50, true } });
    auto changed = [&](std::size_t nAt, std::string_view aBytes, std::size_t nSize = 0) {
        std::string aFile = aGood.substr(0, nSize ? nSize : aGood.size());
        aFile.replace(nAt, aBytes.size(), aBytes);
        return aFile;
    };
    auto u32 = [](std::uint32_t n) {
        return std::string { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
    };
    auto offset = [&](std::size_t nAt) {
        return std::uint32_t(static_cast<unsigned char>(aGood[nAt])) << 24
            | std::uint32_t(static_cast<unsigned char>(aGood[nAt + 1])) << 16
            | std::uint32_t(static_cast<unsigned char>(aGood[nAt + 2])) << 8
            | static_cast<unsigned char>(aGood[nAt + 3]);
    };
    const std::uint32_t nLiterals = offset(12);
    const std::uint32_t nTree = offset(16);
    const std::uint32_t nRoots = offset(nTree + 4);
    const struct {
        const char* pWhat;
        std::string aFile;
        const char* pText; // the type of a.txt
        const char* pCore; // the type of Core
    } aCases[] = {
        { "empty", "", "text/x-globs", "application/octet-stream" },
        { "short header", aGood.substr(0, 39), "text/x-globs", "application/octet-stream" },
        { "other minor version", changed(2, u32(1).substr(2)), "text/x-globs",
            "application/octet-stream" },
        { "other major version", changed(0, u32(2).substr(2)), "text/x-globs",
            "application/octet-stream" },
        { "literal count past the end", changed(nLiterals, u32(0xFFFFFFFF)), "text/x-cached",
            "application/octet-stream" },
        { "literal list past the end", changed(12, u32(0xFFFFFFF0)), "text/x-cached",
            "application/octet-stream" },
        { "root count past the end", changed(nTree, u32(0x7FFFFFFF)), "application/octet-stream",
            "text/x-core" },
        { "tree past the end", changed(16, u32(std::uint32_t(aGood.size()))),
            "application/octet-stream", "text/x-core" },
        // Every node's children are the roots again: the walk ends with the name.
        { "tree in a circle", changed(nRoots + 8, u32(nRoots)), "application/octet-stream",
            "text/x-core" },
        // The last text, the type of "*.txt", has no end.
        { "names cut off", aGood.substr(0, aGood.size() - 3), "application/octet-stream",
            "text/x-core" },
    };
    for (const auto& rCase : aCases) {
        writeCache(rCase.aFile);
        EXPECT_EQ(typeOf("a.txt"), rCase.pText) << rCase.pWhat;
        EXPECT_EQ(typeOf("Core"), rCase.pCore) << rCase.pWhat;
    }
}

// Every name a pattern of the database was written for (as written, in upper case, capitalised,
// with a letter in front) and the names of a few folders of this machine.
std::vector<std::string> namesToCompare(const std::string& rGlobs)
{
    std::vector<std::string> aNames { "sconscript.5", "x.anim5", "x.animj", "readme.1", "123.vdr",
        "libz.so.1", "Core", "CORE", "core", "makefile.1" };
    std::istringstream aLines(rGlobs);
    for (std::string aLine; std::getline(aLines, aLine);) {
        const std::size_t nFirst = aLine.find(':');
        const std::size_t nSecond = aLine.find(':', nFirst + 1);
        if (aLine.empty() || aLine[0] == '#' || nSecond == std::string::npos)
            continue;
        std::string aName = aLine.substr(nSecond + 1, aLine.find(':', nSecond + 1) - nSecond - 1);
        for (char& c : aName)
            c = c == '*' ? 'x' : c == '?' ? 'q' : c;
        std::string aUpper = aName;
        for (char& c : aUpper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string aCapital = aName;
        aCapital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(aCapital[0])));
        aNames.insert(aNames.end(), { aName, aUpper, aCapital, "a" + aName });
    }
    for (const char* pFolder : { "/usr/include", "/usr/share/mime", "/usr/bin" }) {
        std::unique_ptr<DIR, int (*)(DIR*)> pDir(::opendir(pFolder), ::closedir);
        while (pDir)
            if (const dirent* pEntry = ::readdir(pDir.get()))
                aNames.emplace_back(pEntry->d_name);
            else
                break;
    }
    return aNames;
}

TEST(MimeCache, AgreesWithGlobsOfThisMachine)
{
    const std::string aSystem = "/usr/share/mime";
    struct stat aGlobs { };
    struct stat aCache { };
    if (::stat((aSystem + "/globs2").c_str(), &aGlobs) != 0
        || ::stat((aSystem + "/mime.cache").c_str(), &aCache) != 0
        || aCache.st_mtime < aGlobs.st_mtime)
        GTEST_SKIP() << "this machine has no current MIME database cache to compare";
    TempTree aTree;
    std::ifstream aIn(aSystem + "/globs2");
    std::stringstream aContent;
    aContent << aIn.rdbuf();
    aTree.writeFile("copy/mime/globs2", aContent.str());

    // One connector for each database, kept while its names are asked.
    auto typesOf = [&](const std::string& rDataDirs, const std::vector<std::string>& rNames) {
        ScopedEnv aDirs("XDG_DATA_DIRS", rDataDirs);
        auto xConnector = makeConnector();
        std::vector<std::string> aTypes;
        for (const std::string& rName : rNames)
            aTypes.push_back(toUtf8(infoFor(xConnector, aTree.path("absent/") + rName).mimetype));
        return aTypes;
    };
    const std::vector<std::string> aNames = namesToCompare(aContent.str());
    const std::vector<std::string> aByGlobs = typesOf(aTree.path("copy"), aNames);
    const std::vector<std::string> aByCache = typesOf("/usr/share", aNames);
    for (std::size_t i = 0; i < aNames.size(); ++i)
        EXPECT_EQ(aByCache[i], aByGlobs[i]) << aNames[i];
}

} // namespace

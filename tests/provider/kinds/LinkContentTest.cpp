// The link content: what its properties describe, re-pointing it, and
// searches that follow it.
#include "provider/kinds/KindsFixture.hpp"

#include <com/kel/vona/util.hpp>
#include <filehelper/file_helper.hpp>

namespace com::kel::vona::test {
namespace {

// Makes real symbolic links in a temporary tree, opens contents on them and compares what their
// properties say with what the disk holds. Targets are read and changed through property handles,
// while the disk is asked separately, so that an object and its link cannot drift apart unnoticed.
// A new target shows in the object at once, but folder state and events wait for updateMembers.
// The search fixture further down adds a link cycle on top of the same helpers.
constexpr Int32 nTargetURL = 3, nIsFolder = 4, nIsDocument = 5, nDateCreated = 6, nDateModified = 7,
                nIsReadonly = 10;

class LinkContentTest : public KindsTest {
protected:
    // A link made long ago, so that any later change of it shows in its time.
    DesktopContent::ContentEntry link(const std::string& rName, const std::string& rTarget)
    {
        const std::string aPath = m_aTree.path(rName);
        // symlink stores the target as it is given and does not ask whether it exists, so dangling
        // links can be made here too. A fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(::symlink(rTarget.c_str(), aPath.c_str()), 0) << aPath;
        // The time has to land on the link itself: the dangling case below expects 400000, while
        // the links with a target expect the 200000 and 300000 of their targets. It is set before
        // create, so the content first sees the link with its old time.
        setModified(aPath, 400000);
        return create(aPath);
    }

    static Any read(DesktopContent* pContent, Int32 nHandle)
    {
        Any aValue;
        EXPECT_EQ(pContent->getProperty(nHandle, aValue, nullptr), DesktopContent::propOk);
        return aValue;
    }
    static std::string targetOf(DesktopContent* pContent)
    {
        return toUtf8(read(pContent, nTargetURL).get<String>());
    }
    // Takes an Any rather than a string, so that a test can also hand over values of the wrong
    // type or none at all.
    static DesktopContent::propState repoint(DesktopContent* pContent, const Any& rValue)
    {
        return pContent->setProperty(nTargetURL, rValue, nullptr);
    }
    std::string onDisk(const std::string& rName)
    {
        // Asks the file system and not the content. A relative target comes back as an absolute
        // path, which the relative cases below rely on.
        return hierarchy::file_helper::resolveLink(m_aTree.path(rName));
    }
};

TEST_F(LinkContentTest, PropertiesDescribeTheTargetOrForADanglingLinkTheLinkItself)
{
    m_aTree.makeDir("dir");
    // The links are made beside this folder and not in it, so the loop does not renew the time set
    // here.
    setModified(m_aTree.path("dir"), 200000);
    const std::string aFile = m_aTree.writeFile("file", "x");
    setModified(aFile, 300000);
    // chmod changes the mode but not the modification time, so the 300000 set just before still
    // stands.
    ASSERT_EQ(::chmod(aFile.c_str(), 0444), 0);
    struct Case {
        const char* pTarget;
        bool bFolder;
        std::time_t nModified;
        bool bReadonly;
    } const aCases[] = {
        { "dir", true, 200000, false }, { "file", false, 300000, true },
        { "nowhere", false, 400000, false }, // the link's own status: a link may be written
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pTarget);
        const std::string aTarget = m_aTree.path(rCase.pTarget);
        DesktopContent::ContentEntry aLink = link(std::string("to-") + rCase.pTarget, aTarget);
        ASSERT_TRUE(aLink.is());
        EXPECT_EQ(targetOf(aLink.pContent), url(aTarget));
        EXPECT_EQ(read(aLink.pContent, nIsFolder).get<bool>(), rCase.bFolder);
        EXPECT_EQ(read(aLink.pContent, nIsDocument).get<bool>(), !rCase.bFolder);
        // One expected value serves both dates: the creation date is taken from the modification
        // time as well.
        const auto aExpected = DesktopContent::convertUTCsec(rCase.nModified);
        EXPECT_EQ(read(aLink.pContent, nDateCreated).get<util::DateTime>(), aExpected);
        EXPECT_EQ(read(aLink.pContent, nDateModified).get<util::DateTime>(), aExpected);
        EXPECT_EQ(read(aLink.pContent, nIsReadonly).get<bool>(), rCase.bReadonly);
    }
}

TEST_F(LinkContentTest, RepointingChangesTheTargetAtOnceAndTheStatusAtTheNextUpdate)
{
    m_aTree.makeDir("dir");
    const std::string aFile = m_aTree.writeFile("file", "x");
    DesktopContent::ContentEntry aLink = link("l", m_aTree.path("dir"));
    Reference<EventRecorder> xEvents = new EventRecorder;
    aLink.pContent->addContentEventListener(xEvents.get());

    // The "./" is there to be resolved: both the disk and the property must give the plain path of
    // the file afterwards.
    EXPECT_EQ(
        repoint(aLink.pContent, Any(u16(url(m_aTree.path("./file"))))), DesktopContent::propOk);
    EXPECT_EQ(onDisk("l"), aFile);
    EXPECT_EQ(targetOf(aLink.pContent), url(aFile));
    EXPECT_TRUE(read(aLink.pContent, nIsFolder).get<bool>()); // not looked at again yet
    EXPECT_TRUE(xEvents->actions().empty());

    // Within the second of the old link's time: only the finer part tells.
    const struct timeval aTimes[2] = { { 400000, 5 }, { 400000, 5 } };
    // lutimes acts on the link and does not follow it. Re-pointing gave the link a newer time;
    // this puts it back to second 400000 plus 5 microseconds, against exactly 400000 when the
    // content was made.
    ASSERT_EQ(::lutimes(m_aTree.path("l").c_str(), aTimes), 0);
    letTimePass();
    aLink.pContent->updateMembers();
    EXPECT_FALSE(read(aLink.pContent, nIsFolder).get<bool>());
    EXPECT_EQ(xEvents->actions(), std::vector<Int32> { 4 });
    aLink.pContent->removeContentEventListener(xEvents.get());
}

TEST_F(LinkContentTest, ARelativeTargetIsKeptRelativeAndReadAsTheAbsolutePath)
{
    m_aTree.makeDir("dir/sub");
    m_aTree.writeFile("dir/sub/file", "x");
    m_aTree.writeFile("other", "y");
    // The link lies in dir, so its relative targets count from there: "../other" means the file in
    // the root of the tree. It starts out absolute, and the cases then re-point this same link one
    // after another.
    DesktopContent::ContentEntry aLink = link("dir/l", m_aTree.path("other"));
    const std::pair<std::string, std::string> aCases[] = {
        { "sub/file", "dir/sub/file" }, { "../other", "other" },
        { "sub/../sub/file", "dir/sub/file" }, // kept as written, as ln -s keeps it
    };
    for (const auto& [aWritten, aMeant] : aCases) {
        SCOPED_TRACE(aWritten);
        EXPECT_EQ(repoint(aLink.pContent, Any(u16("file://" + aWritten))), DesktopContent::propOk);
        // readlink does not terminate what it writes. The zeroed buffer and the one byte held back
        // do that.
        char aStored[256] = {};
        ASSERT_GT(::readlink(m_aTree.path("dir/l").c_str(), aStored, sizeof aStored - 1), 0);
        EXPECT_EQ(std::string(aStored), aWritten);
        EXPECT_EQ(targetOf(aLink.pContent), url(m_aTree.path(aMeant)));
        EXPECT_EQ(onDisk("dir/l"), m_aTree.path(aMeant));
    }
}

TEST_F(LinkContentTest, TargetMustBeALocalURL)
{
    m_aTree.makeDir("dir");
    DesktopContent::ContentEntry aLink = link("l", m_aTree.path("dir"));
    // A number, another scheme, a bare path, a scheme in capitals and an empty value. All five get
    // propWrongType, so that state covers unsuitable strings as well as other types.
    const Any aValues[] = { Any(Int32(5)), Any(String(u"ftp://host/dir")), Any(u16("/tmp/y")),
        Any(String(u"FILE:///tmp/y")), Any() };
    for (std::size_t i = 0; i < std::size(aValues); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(repoint(aLink.pContent, aValues[i]), DesktopContent::propWrongType);
        // The values share one link, so a refusal must leave both the disk and the content at the
        // old target.
        EXPECT_EQ(onDisk("l"), m_aTree.path("dir"));
        EXPECT_EQ(targetOf(aLink.pContent), url(m_aTree.path("dir")));
    }
}

TEST_F(LinkContentTest, FailedRepointingLosesNeitherTheLinkNorWhatReplacedIt)
{
    m_aTree.makeDir("dir");
    const std::string aNew = url(m_aTree.path("other"));

    // A user's file named like a temporary beside the link is no obstacle and stays.
    DesktopContent::ContentEntry aBlocked = link("blocked", m_aTree.path("dir"));
    const std::string aBeside = ".vona-tmp-0123456789abcdef-blocked";
    m_aTree.writeFile(aBeside, "someone's");
    EXPECT_EQ(repoint(aBlocked.pContent, Any(u16(aNew))), DesktopContent::propOk);
    EXPECT_EQ(onDisk("blocked"), m_aTree.path("other"));
    EXPECT_EQ(m_aTree.readFile(aBeside), "someone's");

    // A file has taken the link's place.
    DesktopContent::ContentEntry aReplaced = link("replaced", m_aTree.path("dir"));
    // The link goes first, so that the write below makes a regular file under its name instead of
    // following it to dir.
    ASSERT_EQ(::unlink(m_aTree.path("replaced").c_str()), 0);
    m_aTree.writeFile("replaced", "mine");
    EXPECT_EQ(repoint(aReplaced.pContent, Any(u16(aNew))), DesktopContent::propFailed);
    EXPECT_EQ(m_aTree.readFile("replaced"), "mine");
    std::vector<std::string> aNames;
    ASSERT_EQ(hierarchy::file_helper::readDirectory(m_aTree.root(), aNames), 0);
    // Counted after one re-pointing that worked and one that failed: neither may leave a temporary
    // of its own behind.
    EXPECT_EQ(std::count_if(aNames.begin(), aNames.end(),
                  [](const std::string& rName) { return rName.rfind(".vona-tmp-", 0) == 0; }),
        1)
        << "only the user's file is named so";
}

TEST_F(LinkContentTest, ALinkOfTheLongestNamesCanBeRepointed)
{
    m_aTree.makeDir("dir");
    // Both names are valid by themselves, but a prefix like the 27 characters of
    // ".vona-tmp-0123456789abcdef-" does not fit in front: 240 + 27 is 267, above a NAME_MAX of
    // 255.
    for (const std::size_t nLength : { std::size_t(240), std::size_t(NAME_MAX) }) {
        SCOPED_TRACE(nLength);
        const std::string aName(nLength, 'l');
        DesktopContent::ContentEntry aLink = link(aName, m_aTree.path("dir"));
        EXPECT_EQ(
            repoint(aLink.pContent, Any(u16(url(m_aTree.path("other"))))), DesktopContent::propOk);
        EXPECT_EQ(onDisk(aName), m_aTree.path("other"));
        ASSERT_EQ(::unlink(m_aTree.path(aName).c_str()), 0);
    }
}

class LinkSearchTest : public LinkContentTest {
protected:
    // a/x.txt and a/up, a link back to a; l links to a.
    LinkSearchTest()
    {
        m_aTree.writeFile("a/x.txt", "");
        EXPECT_EQ(::symlink(m_aTree.path("a").c_str(), m_aTree.path("a/up").c_str()), 0);
        m_aFolder = create(m_aTree.path("a"));
        // Takes in the members of a, so that x.txt and up can turn up in a search. The last test
        // shows that a target without a content object is not entered.
        folder(m_aFolder)->updateMembers();
        m_aLink = link("l", m_aTree.path("a"));
    }

    std::vector<std::string> searched(bool bFollow)
    {
        return searchedNames(m_aLink.pContent, plixo::SearchRecursion::DEEP, bFollow);
    }

    // Not used again after the constructor, but held so that the entry for a lasts as long as the
    // searches that lead there.
    DesktopContent::ContentEntry m_aFolder;
    DesktopContent::ContentEntry m_aLink;
};

TEST_F(LinkSearchTest, FollowsTheLinkOnlyWhenAskedAndVisitsEachTargetOnce)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(searched(false), (Names { "l" }));
    // a/up leads back to a, which this search has been to already.
    EXPECT_EQ(searched(true), (Names { "a", "l", "up", "x.txt" }));
}

TEST_F(LinkSearchTest, TargetWithoutAContentObjectIsNotSearched)
{
    DesktopContent::ContentEntry aElsewhere = link("elsewhere", m_aTree.path("unknown"));
    // The folder now exists on disk and the link is no longer dangling, yet no content was created
    // for it. That alone must keep the search out.
    m_aTree.makeDir("unknown/inside");
    m_aLink = aElsewhere;
    EXPECT_EQ(searched(true), std::vector<std::string> { "elsewhere" });
}

} // namespace
} // namespace com::kel::vona::test

// The base properties: what they read, what may be written, the property set
// info and the registration of property change listeners.
#include "provider/content/ContentFixture.hpp"
#include "support/PropertyChangeRecorder.hpp"

#include <com/kel/vona/util.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace com::kel::vona::test {
namespace {

using Handle = Int32;
// The numbers leave gaps at 3, 8 and 9 and end at 14. TitleAndFilenameAndUnknownHandles uses those
// gaps, 15 and -1 as unknown handles, so a new property on one of those numbers must come out of
// its list.
constexpr Handle nTitle = 1, nFilename = 2, nIsFolder = 4, nIsDocument = 5, nDateCreated = 6,
                 nDateModified = 7, nIsReadonly = 10, nIsHidden = 11, nLargeIcon = 12,
                 nSmallIcon = 13, nSize = 14;

class PropertiesTest : public ContentTest {
protected:
    // A read that does not answer propOk fails the test without stopping it, and the value is then
    // taken from whatever aValue holds. The first failure reported for a handle is therefore the
    // one to look at.
    template <class T> T read(DesktopContent& rContent, Handle nHandle)
    {
        Any aValue;
        EXPECT_EQ(rContent.getProperty(nHandle, aValue, nullptr), DesktopContent::propOk)
            << nHandle;
        return aValue.get<T>();
    }
    template <class T> T read(const Reference<PlainContent>& xContent, Handle nHandle)
    {
        return read<T>(*xContent.get(), nHandle);
    }
};

TEST_F(PropertiesTest, KindFlagsComeFromTheItemsOwnStatus)
{
    // A folder with a shortcut's extension: the name must not decide the flags.
    m_aTree.makeDir("d.url");
    // The link leads to a folder but is expected to read as a document, so the flags describe the
    // link itself and not its target.
    ASSERT_EQ(::symlink(m_aTree.path("d.url").c_str(), m_aTree.path("link").c_str()), 0);
    struct Case {
        const char* pName;
        bool bFolder;
    } const aCases[] = { { "d.url", true }, { "link", false } };
    for (const Case& rCase : aCases) {
        Reference<PlainContent> xContent = plain(m_aTree.path(rCase.pName));
        EXPECT_EQ(read<bool>(xContent, nIsFolder), rCase.bFolder) << rCase.pName;
        EXPECT_EQ(read<bool>(xContent, nIsDocument), !rCase.bFolder) << rCase.pName;
    }
}

TEST_F(PropertiesTest, DatesAreTheModificationTimeInLocalTime)
{
    std::string aPath = m_aTree.writeFile("old", "");
    Reference<PlainContent> xContent = plain(aPath);
    // Setting the cached status directly makes the expected date independent of the disk and of
    // the time of the run. Second 0 is 1970-01-01 00:00 in UTC, 01:00 at UTC+1, and still
    // 1969-12-31 in zones west of it, which shows whether local time is used.
    xContent->m_aStat.nModifiedSeconds = 0;
    std::time_t nEpoch = 0;
    struct tm aLocal { };
    ::localtime_r(&nEpoch, &aLocal);
    util::DateTime aCreated = read<util::DateTime>(xContent, nDateCreated);
    // Both dates come from the one modification time, so they must be equal in all their fields.
    EXPECT_EQ(aCreated, read<util::DateTime>(xContent, nDateModified));
    EXPECT_EQ(aCreated.HundredthSeconds, 0);
    // struct tm counts years from 1900 and months from 0: for the epoch in UTC, 70 + 1900 gives
    // 1970 and 0 + 1 gives January.
    EXPECT_EQ(aCreated.Year, aLocal.tm_year + 1900);
    EXPECT_EQ(aCreated.Month, aLocal.tm_mon + 1);
    EXPECT_EQ(aCreated.Day, aLocal.tm_mday);
    EXPECT_EQ(aCreated.Hours, aLocal.tm_hour);
    EXPECT_EQ(aCreated.Minutes, aLocal.tm_min);
}

// Dates are converted an hour at a time; every second of an hour that a zone's
// change of offset cuts, or that ends a day, must still read as the zone says.
TEST_F(PropertiesTest, LocalTimesFollowTheZoneAcrossChangesOfOffset)
{
    // The text is copied because setenv may invalidate the pointer that getenv returned. After the
    // loop the pointer serves only to tell an unset variable from an empty one.
    const char* const pZoneBefore = std::getenv("TZ");
    const std::string aZoneBefore = pZoneBefore ? pZoneBefore : "";
    struct Case {
        const char* pZone;
        // The loop covers six hours from here. In the first case that is 21:00 to 03:00 UTC, so it
        // holds both local midnight at 23:00 UTC and the change of offset at 01:00 UTC.
        std::time_t nFrom; // a few hours around a change of offset or a day's end
    } const aCases[] = {
        { "CET-1CEST,M3.5.0,M10.5.0/3", 1774742400 - 3 * 3600 }, // 2026-03-29, clocks forward
        { "CET-1CEST,M3.5.0,M10.5.0/3", 1792890000 - 3 * 3600 }, // 2026-10-25, clocks back
        { "NPT-5:45", 1780272000 + 15 * 3600 }, // 2026-06-01: the day ends at 18:15 UTC
        { "UTC0", 1798761600 - 3 * 3600 }, // 2027-01-01
    };
    // localtime_r need not look at TZ again by itself, so tzset has to follow each setenv before
    // the first conversion of the case.
    for (const Case& rCase : aCases) {
        ::setenv("TZ", rCase.pZone, 1);
        ::tzset();
        // 419 seconds are 6 minutes 59 seconds and do not divide an hour, so the samples fall on
        // other minutes and seconds from one hour to the next. Six hours give 52 samples, eight or
        // nine in an hour.
        for (std::time_t nTime = rCase.nFrom; nTime < rCase.nFrom + 6 * 3600; nTime += 419) {
            struct tm aLocal { };
            ::localtime_r(&nTime, &aLocal);
            // The C library's answer for the same second is the reference, so the test needs no
            // table of expected local times.
            const util::DateTime aDate = DesktopContent::convertUTCsec(nTime);
            EXPECT_EQ(aDate.Year, aLocal.tm_year + 1900) << rCase.pZone << ' ' << nTime;
            EXPECT_EQ(aDate.Month, aLocal.tm_mon + 1) << rCase.pZone << ' ' << nTime;
            EXPECT_EQ(aDate.Day, aLocal.tm_mday) << rCase.pZone << ' ' << nTime;
            EXPECT_EQ(aDate.Hours, aLocal.tm_hour) << rCase.pZone << ' ' << nTime;
            EXPECT_EQ(aDate.Minutes, aLocal.tm_min) << rCase.pZone << ' ' << nTime;
            EXPECT_EQ(aDate.Seconds, aLocal.tm_sec) << rCase.pZone << ' ' << nTime;
        }
    }
    // An unset TZ means the system's zone and an empty one means UTC, so the two must be restored
    // differently. The last tzset makes the old zone count again for tests that run later in this
    // process.
    if (pZoneBefore)
        ::setenv("TZ", aZoneBefore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(PropertiesTest, ReadonlyByOwnerGroupAndOthersBits)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    // The ids come from the function the provider itself offers, so the table is built around the
    // user and group it takes as its own.
    uid_t nUser = SuperRootContent::getUserId();
    gid_t nGroup = SuperRootContent::getGroupId();
    struct Case {
        // Adding 1 merely yields an id that differs from the own one; no such user or group has to
        // exist, because nothing is written to the disk.
        uid_t nOwner;
        gid_t nGroup;
        // One write bit that applies is enough. 0464 is r--rw-r--: the kernel would stop at the
        // owner class and refuse an ordinary owner, while here the group's bit makes the item
        // writable. 0200 with a foreign owner has no bit that applies and reads as read-only.
        mode_t nMode;
        bool bReadonly;
    } const aCases[] = {
        { nUser, nGroup, 0464, false }, // the group bit counts although the owner bit is clear
        { nUser + 1, nGroup + 1, 0644, true }, // someone else's file
        { nUser + 1, nGroup + 1, 0666, false }, // anybody may write
        { nUser, nGroup + 1, 0200, false }, // owner bit alone
        { nUser + 1, nGroup, 0020, false }, // group bit alone
        { nUser + 1, nGroup, 0200, true }, // owner bit of another owner
        { nUser, nGroup, 0444, true },
    };
    for (const Case& rCase : aCases) {
        // Changing the cached status spares a real chown, which an ordinary user may not do for a
        // foreign owner.
        xContent->m_aStat.nOwner = rCase.nOwner;
        xContent->m_aStat.nGroup = rCase.nGroup;
        // The field holds the whole mode, so the file type has to be put back along with the
        // permission bits.
        xContent->m_aStat.nMode = S_IFREG | rCase.nMode;
        EXPECT_EQ(read<bool>(xContent, nIsReadonly), rCase.bReadonly) << std::oct << rCase.nMode;
    }
}

TEST_F(PropertiesTest, HiddenByTheFirstCharacterOfTheName)
{
    m_aTree.writeFile(".profile", "");
    m_aTree.writeFile("a.b", "");
    EXPECT_TRUE(read<bool>(plain(m_aTree.path(".profile")), nIsHidden));
    EXPECT_FALSE(read<bool>(plain(m_aTree.path("a.b")), nIsHidden));
    // The root's name after the last slash is empty, so there is no first character to look at.
    EXPECT_FALSE(read<bool>(plain("/"), nIsHidden)) << "an empty base name is not hidden";
}

TEST_F(PropertiesTest, SizeIsTheItemsOwnByteCountAndNoneForAFolder)
{
    m_aTree.writeFile("five", "12345");
    m_aTree.makeDir("folder");
    // The target is the relative text "five", and a link's own size is the length of that text: 4.
    // Following the link would give the 5 bytes of the file.
    ASSERT_EQ(::symlink("five", m_aTree.path("link").c_str()), 0);
    // Past 32 bits, without using the disk: a sparse file.
    ASSERT_EQ(::close(::creat(m_aTree.path("sparse").c_str(), 0600)), 0);
    // This is 5368709120. Cut to 32 bits it would read as 1073741824, so a narrowing anywhere on
    // the way shows up.
    constexpr Int64 nLarge = Int64(5) << 30;
    ASSERT_EQ(::truncate(m_aTree.path("sparse").c_str(), nLarge), 0);
    struct Case {
        const char* pName;
        // An empty Any stands for no size. The folder's read must still answer propOk, so callers
        // have to look at the value as well as the state.
        Any aSize;
    } const aCases[] = { { "five", Any(Int64(5)) }, { "link", Any(Int64(4)) },
        { "sparse", Any(nLarge) }, { "folder", Any() } };
    for (const Case& rCase : aCases) {
        Any aValue;
        EXPECT_EQ(plain(m_aTree.path(rCase.pName))->getProperty(nSize, aValue, nullptr),
            DesktopContent::propOk)
            << rCase.pName;
        EXPECT_EQ(aValue, rCase.aSize) << rCase.pName;
    }
    // The name and the number must lead to the same property, since the lines below use the name
    // for its description and the handle for the write.
    EXPECT_EQ(SuperRootContent::mapProperty(u"Size"), nSize);
    Reference<PlainContent> xContent = plain(m_aTree.path("five"));
    EXPECT_EQ(xContent->getPropertyByName(u"Size").Attributes, beans::PropertyAttribute::READONLY);
    EXPECT_EQ(xContent->getPropertyByName(u"Size").Type, getType<Int64>());
    // Writing the read-only size gives propUnknown, not propFailed, although reading the same
    // handle gives propOk.
    EXPECT_EQ(xContent->setProperty(nSize, Any(Int64(1)), nullptr), DesktopContent::propUnknown);
}

TEST_F(PropertiesTest, TitleAndFilenameAndUnknownHandles)
{
    std::string aPath = m_aTree.writeFile("f", "");
    Reference<PlainContent> xContent = plain(aPath);
    // No connector entry was set for this file, and its title still reads as the base name; the
    // filename property is the full path.
    EXPECT_EQ(read<String>(xContent, nTitle), u"f");
    EXPECT_EQ(read<String>(xContent, nFilename), u16(aPath));
    // 3, 8 and 9 lie in the gaps between the known handles, 15 follows the last one, and -1 is the
    // handle that the property descriptions carry.
    for (Handle nOther : { 3, 8, 9, 15, -1 }) {
        Any aValue;
        EXPECT_EQ(xContent->getProperty(nOther, aValue, nullptr), DesktopContent::propUnknown);
        // An unknown handle must leave the caller's value untouched, here empty.
        EXPECT_FALSE(aValue.hasValue());
        EXPECT_EQ(xContent->setProperty(nOther, Any(u"x"), nullptr), DesktopContent::propUnknown);
    }
}

TEST_F(PropertiesTest, IconsComeFromTheConnectorOnlyWhenThereIsAnIconFile)
{
    std::string aPath = m_aTree.writeFile("f", "");
    DesktopEntry aTexts;
    aTexts.title = u"f";
    // Only one icon file is named; the small one stays empty, which the second half of the test
    // depends on.
    aTexts.iconfile = u"/icons/large.png";
    m_xConnector->setEntry(u16(aPath), aTexts);
    Reference<TestBitmap> xBitmap = new TestBitmap;
    m_xConnector->setBitmap(u"/icons/large.png", xBitmap.get());
    Reference<PlainContent> xContent = plain(aPath);
    // The icon files are asked for at the first icon read, once.
    EXPECT_EQ(read<String>(xContent, nTitle), u"f");
    // This one call was made for the texts when the content was created; reading the title adds
    // none.
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 1);

    EXPECT_EQ(read<Reference<awt::XBitmap>>(xContent, nLargeIcon).get(), xBitmap.get());
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 2);
    // Without an icon file the read still succeeds and yields a null reference typed as XBitmap.
    // The value is not void, so a caller must test the reference itself.
    Any aSmall;
    EXPECT_EQ(xContent->getProperty(nSmallIcon, aSmall, nullptr), DesktopContent::propOk);
    EXPECT_EQ(aSmall.getValueTypeName(), u"com.kel.vona.awt.XBitmap");
    EXPECT_FALSE(aSmall.get<Reference<awt::XBitmap>>().is());
    // The empty name of the small icon must not reach the connector as a bitmap request.
    EXPECT_EQ(m_xConnector->bitmapRequests(), std::vector<String> { u"/icons/large.png" });
    // The second icon read reuses what the first one fetched, so the count stays at 2.
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 2);
}

TEST_F(PropertiesTest, WritesTestInTheirOwnOrder)
{
    struct stat aStat { };
    // A content without a path stands for an item yet to be created, and may still be given its
    // filename; a real one may not.
    Reference<PlainContent> xNew = new PlainContent(String(), m_xConnector.get(), aStat);
    Reference<PlainContent> xReal = plain(m_aTree.writeFile("real", ""));
    struct Case {
        // A plain pointer is enough, because xNew and xReal hold both contents until after the
        // loop.
        DesktopContent* pContent;
        Handle nHandle;
        // The same wrong value shows the order of the checks. A filename on a real content fails
        // before its type is looked at, while a title is checked for its type first on both
        // contents.
        Any aValue;
        DesktopContent::propState eResult;
    } const aCases[] = {
        { xNew.get(), nFilename, Any(Int32(5)), DesktopContent::propWrongType },
        { xReal.get(), nFilename, Any(Int32(5)), DesktopContent::propFailed },
        { xReal.get(), nFilename, Any(u"/elsewhere"), DesktopContent::propFailed },
        { xNew.get(), nTitle, Any(Int32(5)), DesktopContent::propWrongType },
        { xReal.get(), nTitle, Any(Int32(5)), DesktopContent::propWrongType },
        { xNew.get(), nTitle, Any(u"ignored"), DesktopContent::propOk },
        { xNew.get(), nFilename, Any(u"named"), DesktopContent::propOk },
    };
    // The order of the table matters: the write that names xNew comes last, so the earlier cases
    // still find it without a path.
    for (const Case& rCase : aCases)
        EXPECT_EQ(rCase.pContent->setProperty(rCase.nHandle, rCase.aValue, nullptr), rCase.eResult)
            << rCase.nHandle << " " << toAscii(rCase.aValue.getValueTypeName());
    EXPECT_EQ(xNew->getPath(), u"named");
    // A title written before the content is real reports propOk but is dropped, so success does
    // not mean the text was kept.
    EXPECT_EQ(xNew->getTitle(), u"");
    EXPECT_FALSE(DesktopContent::findDesktopContent(u"named").is()) << "naming does not register";
    EXPECT_EQ(xReal->getPath(), u16(m_aTree.path("real")));
}

TEST_F(PropertiesTest, TitleWritesGoThroughTheConnector)
{
    std::string aPath = m_aTree.writeFile("old", "");
    std::string aNewPath = m_aTree.path("new");
    struct Case {
        // By the table, 1 makes the write succeed and takes over the title, 4 takes over the path,
        // and 5 does both. With 4 alone the write counts as failed although the path has changed.
        Int32 nResult;
        DesktopContent::propState eState;
        bool bRenamed;
        const char16_t* pTitle;
    } const aCases[] = {
        { 1, DesktopContent::propOk, false, u"Kept" },
        { 0, DesktopContent::propFailed, false, u"old" },
        { 4, DesktopContent::propFailed, true, u"old" }, // moved all the same
        { 5, DesktopContent::propOk, true, u"Kept" },
    };
    for (const Case& rCase : aCases) {
        // The script edits the entry and leaves the disk alone, so aPath still has its file in the
        // next round, even after a case that moved the content.
        Reference<PlainContent> xContent = plain(aPath);
        Reference<ContentEvents> xEvents = new ContentEvents;
        xContent->addContentEventListener(xEvents.get());
        String aAskedFor;
        // The script refers to this round's variables, so it must be set anew in each round before
        // the write.
        m_xConnector->setRenameScript([&](DesktopEntry& rFile) {
            aAskedFor = rFile.filename + u"|" + rFile.title;
            // Title and filename are filled in whatever the result. Results 0, 1 and 4 thereby
            // check that the content leaves alone what the result does not grant: with 1 the new
            // path is ignored, with 4 the new title.
            rFile.title = u"Kept";
            rFile.filename = u16(aNewPath);
            return rCase.nResult;
        });
        EXPECT_EQ(xContent->setProperty(nTitle, Any(u"Wanted"), nullptr), rCase.eState)
            << rCase.nResult;
        // The connector is handed the old path together with the wanted title.
        EXPECT_EQ(aAskedFor, u16(aPath) + u"|Wanted");
        EXPECT_EQ(xContent->getTitle(), rCase.pTitle) << rCase.nResult;
        EXPECT_EQ(xContent->getPath(), rCase.bRenamed ? u16(aNewPath) : u16(aPath))
            << rCase.nResult;
        // Listeners hear of the exchange exactly when the path moved, so result 4 sends the event
        // even though setProperty answers propFailed.
        EXPECT_EQ(xEvents->actions(),
            rCase.bRenamed ? std::vector<Int32> { ucb::ContentAction::EXCHANGED }
                           : std::vector<Int32> {});
    }
}

TEST_F(PropertiesTest, PropertySetInfoListsTheKindsProperties)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    // The content is its own property set info. The cast to the interface comes before the one to
    // void, because with several bases the address of the interface part may differ from that of
    // the object.
    EXPECT_EQ(static_cast<void*>(xContent->getPropertySetInfo().get()),
        static_cast<void*>(static_cast<beans::XPropertySetInfo*>(xContent.get())));
    std::vector<String> aNames;
    for (const beans::Property& rProperty : xContent->getProperties()) {
        aNames.push_back(rProperty.Name);
        // The descriptions do not reveal the numeric handles; a caller of this interface goes by
        // name.
        EXPECT_EQ(rProperty.Handle, -1);
    }
    // The comparison covers the order too, so a new property has to be added here at the place
    // where the content lists it.
    EXPECT_EQ(aNames,
        (std::vector<String> { u"Title", u"filename", u"IsDocument", u"IsFolder", u"DateCreated",
            u"DateModified", u"IsReadonly", u"IsHidden", u"LargeIcon", u"SmallIcon", u"Size" }));
    EXPECT_EQ(xContent->getPropertyByName(u"Title").Attributes, 2);
    EXPECT_EQ(xContent->getPropertyByName(u"IsHidden").Attributes, 16);
    EXPECT_TRUE(xContent->hasPropertyByName(u"SmallIcon"));
    // Names are matched with their case: "Title" is known and "title" is not. The query answers
    // false where the getter throws.
    EXPECT_FALSE(xContent->hasPropertyByName(u"title"));
    EXPECT_THROW(xContent->getPropertyByName(u"title"), beans::UnknownPropertyException);
}

TEST_F(PropertiesTest, ListenerRegistrationMapsNamesToHandles)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    // Registering an empty listener must do no harm: the events fired below would otherwise run
    // into it.
    xContent->addPropertiesChangeListener({ u"Title" }, {});
    Reference<PropertyChangeRecorder> xLog = new PropertyChangeRecorder;
    // An unregistered name keeps its place as -1 and can never be matched.
    xContent->addPropertiesChangeListener({ u"Title", u"NoSuchName" }, xLog.get());
    beans::PropertyChangeEvent aTitle;
    aTitle.PropertyHandle = nTitle;
    beans::PropertyChangeEvent aUnknown;
    aUnknown.PropertyHandle = -1;
    xContent->firePropertiesChangeEvent({ aTitle });
    xContent->firePropertiesChangeEvent({ aTitle, aUnknown });
    // The recorder keeps one list for each call it receives. The second fire arrives as a single
    // call holding both events, the one with handle -1 included.
    EXPECT_EQ(xLog->handles(), (std::vector<std::vector<Int32>> { { nTitle }, { nTitle, -1 } }));

    // The listener registered for two names but is removed with an empty list of names, and that
    // must be enough: the next fire adds nothing.
    xContent->removePropertiesChangeListener({}, xLog.get());
    xContent->firePropertiesChangeEvent({ aTitle });
    EXPECT_EQ(xLog->handles().size(), 2u);
}

} // namespace
} // namespace com::kel::vona::test

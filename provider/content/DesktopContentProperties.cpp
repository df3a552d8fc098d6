// Property access of the content base: the base properties, their writes,
// the property set info and the registration of property change listeners.
#include "content/DesktopContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKernelSource.hpp"
#include "content/SharedPath.hpp"

#include <com/kel/vona/awt.hpp>
#include <vona/Path.hpp>
#include <vona/Thread.hpp>

#include <ctime>

namespace com::kel::vona::hierarchy {

namespace {

bool isHiddenName(std::u16string_view aPath)
{
    // A path ending in a slash (the top's, "/") is named by what comes before it.
    const std::u16string_view aName = !aPath.empty() && aPath.back() == u'/'
        ? basenameView(aPath)
        : aPath.substr(SharedPath::nameStart(aPath));
    return !aName.empty() && aName[0] == u'.';
}

} // namespace

namespace {

constexpr std::time_t nHourSeconds = 3600;

long secondsIntoDay(const struct tm& rTime)
{
    return rTime.tm_hour * 3600L + rTime.tm_min * 60L + rTime.tm_sec;
}

// The local time of a moment. localtime_r takes the C library's one lock of
// the time zone at every call, on which the threads reading a listing's dates
// would queue; and a listing's times fall into few hours. The last hour is
// kept for each thread: when its end is its start plus 3599 seconds in the
// same offset, a time within it is its start plus the seconds gone, as long as
// the day does not change.
struct tm localTime(std::time_t nSeconds)
{
    struct Hour {
        std::time_t nStart = 1; // never an hour's start: nothing kept yet
        struct tm aStart { };
        bool bSteady = false;
    };
    static thread_local Hour aLast VONA_STATIC_TLS;
    const std::time_t nStart = nSeconds - ((nSeconds % nHourSeconds) + nHourSeconds) % nHourSeconds;
    if (aLast.nStart != nStart) {
        Hour aHour { nStart, {}, false };
        struct tm aEnd { };
        const std::time_t nEnd = nStart + nHourSeconds - 1;
        aHour.bSteady = ::localtime_r(&nStart, &aHour.aStart) && ::localtime_r(&nEnd, &aEnd)
            && aEnd.tm_gmtoff == aHour.aStart.tm_gmtoff && aEnd.tm_mday == aHour.aStart.tm_mday
            && secondsIntoDay(aEnd) == secondsIntoDay(aHour.aStart) + nHourSeconds - 1;
        aLast = aHour;
    }
    const long nIntoDay = secondsIntoDay(aLast.aStart) + long(nSeconds - nStart);
    struct tm aTime { };
    if (aLast.bSteady) {
        aTime = aLast.aStart;
        aTime.tm_hour = int(nIntoDay / 3600);
        aTime.tm_min = int(nIntoDay / 60 % 60);
        aTime.tm_sec = int(nIntoDay % 60);
    } else {
        ::localtime_r(&nSeconds, &aTime);
    }
    return aTime;
}

} // namespace

util::DateTime DesktopContent::convertUTCsec(std::time_t nSeconds)
{
    const struct tm aTime = localTime(nSeconds);
    util::DateTime aDate;
    aDate.HundredthSeconds = 0;
    aDate.Seconds = static_cast<UInt16>(aTime.tm_sec);
    aDate.Minutes = static_cast<UInt16>(aTime.tm_min);
    aDate.Hours = static_cast<UInt16>(aTime.tm_hour);
    aDate.Day = static_cast<UInt16>(aTime.tm_mday);
    aDate.Month = static_cast<UInt16>(aTime.tm_mon + 1);
    aDate.Year = static_cast<UInt16>(aTime.tm_year + 1900);
    return aDate;
}

// Only the primary group counts; the root user gets no special treatment.
bool DesktopContent::readsStatus(Int32 nHandle)
{
    switch (nHandle) {
    case nDateCreated:
    case nDateModified:
    case nIsReadonly:
    case nSize:
        return true;
    default:
        return false;
    }
}

bool DesktopContent::isReadonly(const struct stat& rStat) const
{
    return isReadonly(rStat.st_uid, rStat.st_gid, rStat.st_mode);
}

bool DesktopContent::isReadonly(uid_t nOwner, gid_t nGroup, mode_t nMode)
{
    if (nOwner == ProviderContext::getUserId() && (nMode & S_IWUSR))
        return false;
    if (nGroup == ProviderContext::getGroupId() && (nMode & S_IWGRP))
        return false;
    return (nMode & S_IWOTH) == 0;
}

DesktopContent::propState DesktopContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask*)
{
    // A value from the status of a content made by its kind: the status is
    // read by this update, as a refresh, which also tells of a path gone.
    if (readsStatus(nHandle)) {
        std::lock_guard aGuard(m_aStateMutex);
        if (!m_bStatusRead)
            markRefreshDue();
    }
    updateMembers();
    if (nHandle == nLargeIcon || nHandle == nSmallIcon)
        fetchIcons();
    String aIconFile;
    Status aStat;
    {
        std::lock_guard aGuard(m_aStateMutex);
        // Still unread (the path could not be looked at): no value to give.
        if (!m_bStatusRead && readsStatus(nHandle))
            return propFailed;
        aStat = m_aStat;
        // The texts are read in place: one copy, into the value.
        switch (nHandle) {
        case nTitle:
            rValue = Any(titleView());
            return propOk;
        case nFilename:
            rValue = Any(m_aPath.view());
            return propOk;
        case nIsHidden:
            rValue = Any(isHiddenName(m_aPath.view()));
            return propOk;
        case nLargeIcon:
            if (const Occasional* pOccasional = madeOccasional();
                pOccasional && pOccasional->aIcons)
                aIconFile = pOccasional->aIcons->aLarge;
            break;
        case nSmallIcon:
            if (const Occasional* pOccasional = madeOccasional();
                pOccasional && pOccasional->aIcons)
                aIconFile = pOccasional->aIcons->aSmall;
            break;
        default:
            break;
        }
    }
    bool bFolder = (aStat.nMode & S_IFMT) == S_IFDIR;
    switch (nHandle) {
    case nIsFolder:
        rValue = Any(bFolder);
        return propOk;
    case nIsDocument:
        rValue = Any(!bFolder);
        return propOk;
    case nDateCreated:
    case nDateModified:
        rValue = Any(convertUTCsec(std::time_t(aStat.nModifiedSeconds)));
        return propOk;
    case nIsReadonly:
        rValue = Any(isReadonly(aStat.nOwner, aStat.nGroup, aStat.nMode));
        return propOk;
    case nSize:
        // Bytes of what the path names itself (a link's own); a folder has none.
        rValue = bFolder ? Any() : Any(Int64(aStat.nSize));
        return propOk;
    case nLargeIcon:
    case nSmallIcon: {
        Reference<awt::XBitmap> xBitmap;
        Reference<XUnxDesktopConnector> xConnector = getConnector();
        if (!aIconFile.empty() && xConnector.is())
            xBitmap = xConnector->getBitmap(aIconFile);
        rValue = Any(xBitmap);
        return propOk;
    }
    default:
        return propUnknown;
    }
}

DesktopContent::propState DesktopContent::setProperty(
    Int32 nHandle, const Any& rValue, DesktopPropertyTask*)
{
    String aText;
    switch (nHandle) {
    case nTitle:
        if (!rValue.get(aText))
            return propWrongType;
        if (!hasIdentifier())
            return propOk;
        return renameByTitle(aText);
    case nFilename:
        // The path of a real content is fixed; only a new one may be named.
        if (hasIdentifier())
            return propFailed;
        if (!rValue.get(aText))
            return propWrongType;
        setPath(aText);
        return propOk;
    default:
        return propUnknown;
    }
}

DesktopContent::propState DesktopContent::renameByTitle(const String& rTitle)
{
    Reference<XUnxDesktopConnector> xConnector = getConnector();
    if (!xConnector.is())
        return propFailed;
    DesktopEntry aEntry;
    aEntry.title = rTitle;
    aEntry.filename = getPath();
    Int32 nResult = xConnector->setFileInfo(aEntry, 1);
    if (nResult & FileInfoResult::RENAMED)
        handleRenamed(aEntry.filename, getParent().pContent);
    if (!(nResult & FileInfoResult::APPLIED))
        return propFailed;
    std::lock_guard aGuard(m_aStateMutex);
    takeTitle(aEntry.title);
    return propOk;
}

Reference<beans::XPropertySetInfo> DesktopContent::getPropertySetInfo()
{
    return Reference<beans::XPropertySetInfo>(this);
}

Sequence<beans::Property> DesktopContent::getProperties() { return getPropertyList(); }

beans::Property DesktopContent::getPropertyByName(const String& rName)
{
    for (const beans::Property& rProperty : getPropertyList())
        if (rProperty.Name == rName)
            return rProperty;
    throw beans::UnknownPropertyException();
}

bool DesktopContent::hasPropertyByName(const String& rName)
{
    for (const beans::Property& rProperty : getPropertyList())
        if (rProperty.Name == rName)
            return true;
    return false;
}

void DesktopContent::addPropertiesChangeListener(
    const Sequence<String>& rNames, const Reference<beans::XPropertiesChangeListener>& xListener)
{
    if (!xListener.is())
        return;
    PropertyListenerEntry aEntry;
    aEntry.xListener = xListener;
    for (const String& rName : rNames)
        aEntry.aHandles.push_back(ProviderContext::mapProperty(rName));
    // Changes are told against the status as it is when the listening starts:
    // one read later would already hold them.
    readStatusOnNeed();
    {
        Guard aGuard(m_aMutex);
        listeners().aProperty.push_back(std::move(aEntry));
    }
    DesktopKernelSource::notice(this);
}

void DesktopContent::removePropertiesChangeListener(
    const Sequence<String>&, const Reference<beans::XPropertiesChangeListener>& xListener)
{
    if (!xListener.is())
        return;
    Guard aGuard(m_aMutex);
    if (Listeners* pListeners = madeListeners())
        pListeners->aProperty.remove_if(
            [&](const PropertyListenerEntry& rEntry) { return rEntry.xListener == xListener; });
}

} // namespace com::kel::vona::hierarchy

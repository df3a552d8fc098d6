// The link kind: a symbolic link's target as "targetURL", and the target's status.
#include "kinds/DesktopLinkContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"
#include "content/DesktopKindLists.hpp"
#include "kinds/DesktopIndirections.hpp"
#include "kinds/DesktopNewChild.hpp"

#include <filehelper/LinkReplacement.hpp>
#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

namespace {

const std::string aLinkKind = "link";

constexpr Int16 nBound = 2;

// Where a link stands, and the status its target describes: the target's,
// or the link's own for a dangling link, so that no property reports a date
// or type that was never read.
struct stat targetStatus(const std::string& rSystemPath, const struct stat& rLinkStatus)
{
    struct stat aStatus;
    return ::stat(rSystemPath.c_str(), &aStatus) == 0 ? aStatus : rLinkStatus;
}

bool sameTime(const struct timespec& rFirst, const struct timespec& rSecond)
{
    return rFirst.tv_sec == rSecond.tv_sec && rFirst.tv_nsec == rSecond.tv_nsec;
}

} // namespace

DesktopLinkContent::DesktopLinkContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    FirstTexts&& rTexts)
    : DesktopContent(rPath, xConnector, rStat, std::move(rTexts))
{
    const std::string aSystemPath = getSystemPath();
    m_aTargetStat = targetStatus(aSystemPath, rStat);
    m_aTarget = ProviderContext::convertFilename(file_helper::resolveLink(aSystemPath));
}

DesktopLinkContent::~DesktopLinkContent() = default;

void DesktopLinkContent::initStatics()
{
    DesktopContent::initStatics();
    DesktopKindLists::registerOnce(aLinkKind, "base", { { nTargetURL, nBound } }, {});
}

const Sequence<ucb::CommandInfo>& DesktopLinkContent::getCommandList() const
{
    initStatics();
    return ProviderContext::getStaticCommandInfoList(aLinkKind);
}

const Sequence<beans::Property>& DesktopLinkContent::getPropertyList() const
{
    initStatics();
    return ProviderContext::getStaticPropertyList(aLinkKind);
}

void DesktopLinkContent::doDispose() { }

void DesktopLinkContent::updateMembers()
{
    // To the nanosecond: a change within the second of the last look must show too.
    const struct timespec aBefore = getStat().st_mtim;
    DesktopContent::updateMembers();
    const struct stat aLinkStatus = getStat();
    if (sameTime(aLinkStatus.st_mtim, aBefore))
        return;
    const std::string aSystemPath = getSystemPath();
    {
        Guard aGuard(m_aMutex);
        m_aTarget = ProviderContext::convertFilename(file_helper::resolveLink(aSystemPath));
        m_aTargetStat = targetStatus(aSystemPath, aLinkStatus);
    }
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::EXCHANGED;
    aEvent.Content = Reference<ucb::XContent>(static_cast<ucb::XContent*>(this));
    aEvent.Id = getIdentifier();
    broadcastContentEvent(aEvent);
}

DesktopContent::propState DesktopLinkContent::getProperty(
    Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask)
{
    if (nHandle == nTargetURL) {
        Guard aGuard(m_aMutex);
        rValue = Any(fileIdentifier(m_aTarget));
        return propOk;
    }
    if (nHandle != nIsFolder && nHandle != nIsDocument && nHandle != nDateCreated
        && nHandle != nDateModified && nHandle != nIsReadonly)
        return DesktopContent::getProperty(nHandle, rValue, pTask);
    updateMembers();
    struct stat aTarget;
    {
        Guard aGuard(m_aMutex);
        aTarget = m_aTargetStat;
    }
    switch (nHandle) {
    case nIsFolder:
        rValue = Any(S_ISDIR(aTarget.st_mode));
        break;
    case nIsDocument:
        rValue = Any(!S_ISDIR(aTarget.st_mode));
        break;
    case nIsReadonly:
        rValue = Any(isReadonly(aTarget));
        break;
    default:
        rValue = Any(convertUTCsec(aTarget.st_mtime));
    }
    return propOk;
}

DesktopContent::propState DesktopLinkContent::setProperty(
    Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask)
{
    if (nHandle != nTargetURL)
        return DesktopContent::setProperty(nHandle, rValue, pTask);
    String aURL;
    std::optional<String> aPath;
    if (!rValue.get(aURL) || !(aPath = identifierPath(aURL)))
        return propWrongType;
    // "file://" and a path without its leading "/" names a target relative to
    // the link's folder: the link keeps it so, as ln -s does, while the target
    // that readers get stays the absolute path it stands for.
    const bool bRelative = !aPath->empty() && (*aPath)[0] != u'/';
    const String aWritten = bRelative ? *aPath : file_helper::normalizeFileName(*aPath);
    const String aTarget
        = bRelative ? normalizePath(joinPath(dirnameOf(getPath()), aWritten)) : aWritten;
    Guard aGuard(m_aMutex);
    if (LinkReplacement::repoint(getSystemPath(), ProviderContext::convertFilename(aWritten)) != 0)
        return propFailed;
    m_aTarget = aTarget;
    return propOk;
}

bool DesktopLinkContent::createAsChild(const String& rParentPath)
{
    String aTarget;
    {
        Guard aGuard(m_aMutex);
        aTarget = m_aTarget;
    }
    const auto fMake = [&](const std::string& rPath) {
        // symlink never replaces what exists: the new link is made exclusively.
        if (aTarget.empty())
            return ENOENT;
        if (::symlink(ProviderContext::convertFilename(aTarget).c_str(), rPath.c_str()) != 0)
            return errno;
        Guard aGuard(m_aMutex);
        m_aTargetStat = targetStatus(rPath, DesktopNewChild::statusOf(rPath));
        return 0;
    };
    // The base's insert reports no failure, so the error number goes unused.
    return DesktopNewChild::createOnDisk(*this, rParentPath, fMake) == 0;
}

void DesktopLinkContent::commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
    const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const
{
    DesktopContent::commandSearch(rInfo, pOrigin, xMatcher, pTask);
    if (!rInfo.FollowIndirections)
        return;
    String aTarget;
    {
        Guard aGuard(m_aMutex);
        aTarget = m_aTarget;
    }
    const ContentEntry aFound = findDesktopContent(aTarget);
    if (!aFound.is())
        return;
    const DesktopIndirections aVisit(aFound.pContent);
    if (aVisit.firstVisit())
        aFound.pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
}

void DesktopLinkContent::executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    DesktopContent::executeCommand(rCommand, pTask);
}

} // namespace com::kel::vona::hierarchy

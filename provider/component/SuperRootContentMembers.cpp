// The top node's member list: "/", the home directory and the desktop items,
// refreshed from the desktop connector rather than from a directory.
#include "component/SuperRootContent.hpp"

#include "component/DesktopTrace.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>

#include <unordered_set>
#include <vector>

namespace com::kel::vona::hierarchy {

void SuperRootContent::updateMembers()
{
    // The member map is shared with the folder's own operations; the mutex is
    // recursive, so an open that holds it may call in here.
    Guard aGuard(m_aMutex);
    if (!isConnected())
        return; // nothing to scan with until a connector is there
    {
        const std::time_t nNow = currentTime();
        std::lock_guard aStateGuard(m_aStateMutex);
        if (!m_aRefreshed.due(nNow) && !m_aMembers.empty())
            return;
        m_aRefreshed.refreshed(nNow);
    }
    rescanMembers();
}

void SuperRootContent::rescanMembers()
{
    Reference<XUnxDesktopConnector> xConnector = getConnector();
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::INSERTED;
    aEvent.Id = getIdentifier();

    // Paths are kept in their normalised form, the form of the member keys.
    std::unordered_set<String> aWanted;
    for (const String& rPath : { String(u"/"), getHomeDirectory() }) {
        aWanted.insert(file_helper::normalizeFileName(rPath));
        addMember(rPath, aEvent);
    }

    Sequence<DesktopEntry> aEntries = xConnector->scanDesktopDirectory(String());
    desktopTrace("SuperRootNode got %d DesktopEntries\n", int(aEntries.getLength()));
    for (const DesktopEntry& rEntry : aEntries) {
        aWanted.insert(file_helper::normalizeFileName(rEntry.filename));
        if (!addMember(rEntry.filename, aEvent))
            desktopTrace("no content for %s\n", convertFilename(rEntry.filename).c_str());
    }

    // Listeners run during the removals and may change the map: walk a copy.
    std::vector<MemberMap::Member> aGone;
    for (const MemberMap::Member& rMember : m_aMembers)
        if (!aWanted.count(rMember.aName.str()))
            aGone.push_back(rMember);
    for (const MemberMap::Member& rMember : aGone)
        removeMember(rMember, aEvent);
}

bool SuperRootContent::addMember(const String& rPath, ucb::ContentEvent& rEvent)
{
    ContentEntry aContent = createDesktopContent(rPath, getConnector());
    if (!aContent.is())
        return false;
    const SharedPath aPath = aContent.pContent->getSharedPath();
    if (m_aMembers.insert(MemberKey(aPath, aPath.view()), aContent.xContent)) {
        rEvent.Content = aContent.xContent;
        broadcastContentEvent(rEvent);
    }
    return true;
}

void SuperRootContent::removeMember(const MemberMap::Member& rMember, ucb::ContentEvent& rEvent)
{
    DesktopContent* pMember = rMember.child();
    rEvent.Action = ucb::ContentAction::DELETED;
    rEvent.Content = rMember.xContent;
    rEvent.Id = rMember.xContent->getIdentifier();
    pMember->setParent(nullptr);
    pMember->markDeleted();
    pMember->broadcastContentEvent(rEvent);
    pMember->dispose();

    rEvent.Action = ucb::ContentAction::REMOVED;
    rEvent.Id = getIdentifier();
    m_aMembers.erase(rMember.aName);
    broadcastContentEvent(rEvent);
}

String SuperRootContent::getSubPath(const String& rPath)
{
    String aPath = file_helper::normalizeFileName(rPath);
    if (!aPath.empty() && aPath.front() == u'/')
        return aPath; // below the top every absolute path is its own sub-path
    size_t nSlash = aPath.find(u'/');
    String aFirst = aPath.substr(0, nSlash);
    String aRest = nSlash == String::npos ? String() : aPath.substr(nSlash);
    if (aFirst.empty() || aFirst == u"." || aFirst == u"..")
        return {};
    Guard aGuard(m_aMutex);
    for (const MemberMap::Member& rMember : m_aMembers)
        if (basenameOf(rMember.aName.str()) == aFirst)
            return rMember.aName.str() + aRest;
    return {};
}

// A first component that names a member leads below that member; an empty
// one stands for the file system's root, as the top node's own hierarchy
// identifiers begin (they spell absolute paths), so that they lead back.
String SuperRootContent::getFullPath(const Sequence<Any>& rIdentifier)
{
    String aText;
    for (Int32 i = 0; i < rIdentifier.getLength(); ++i) {
        String aComponent;
        if (!rIdentifier[i].get(aComponent))
            return {};
        if (i > 0)
            aText += u'/';
        aText += aComponent;
    }
    if (!rIdentifier.empty() && aText.empty())
        aText = u"/";
    return getSubPath(aText);
}

} // namespace com::kel::vona::hierarchy

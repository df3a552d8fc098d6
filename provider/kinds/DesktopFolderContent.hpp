#pragma once

#include "content/DesktopContent.hpp"
#include "kinds/MemberMap.hpp"

#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/ucb.hpp>

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <list>
#include <string_view>
#include <vector>

namespace com::kel::vona::hierarchy {

class DirectoryListing;

// A directory: keeps the children it has seen, compares them with the disk
// when the directory's modification time changes, and makes new children.
class DesktopFolderContent : public DesktopContent, public ucb::XContentCreator {
public:
    // The plain pointer is used for every call into the child; the reference
    // keeps the child alive while the folder holds the entry.
    struct ChildEntry {
        DesktopContent* pContent = nullptr;
        Reference<ucb::XContent> xContent;
    };
    using MemberKey = hierarchy::MemberKey;
    using MemberMap = hierarchy::MemberMap;
    using PendingList = std::list<ChildEntry>;

    DesktopFolderContent(const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat, FirstTexts&& rTexts = {});
    ~DesktopFolderContent() override;

    static void initStatics();

    const Sequence<ucb::CommandInfo>& getCommandList() const override;
    const Sequence<beans::Property>& getPropertyList() const override;
    void doDispose() override;
    void updateMembers() override;
    void commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
        const Reference<ucb::XSearchCriteriaMatcher>& xMatcher,
        DesktopCommandTask* pTask) const override;
    void childDeleted(DesktopContent* pChild) override;
    void childInserted(DesktopContent* pChild) override;
    void materializeChild(DesktopContent* pChild) override;
    bool createAsChild(const String& rParentPath) override;
    void handleRenamed(const String& rNewPath, DesktopContent* pNewParent) override;
    void handleDeleted() override;
    propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask) override;
    propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask) override;
    void executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask) override;

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    virtual void commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask);
    virtual void commandTransfer(const ucb::Command& rCommand, DesktopCommandTask* pTask);
    Sequence<ucb::ContentInfo> queryCreatableContentsInfo() override;
    Reference<ucb::XContent> createNewContent(const ucb::ContentInfo& rInfo) override;

    void commandClose();
    bool hasFolder() const;
    bool hasFile() const;

protected:
    MemberMap m_aMembers;
    PendingList m_aPending;

private:
    // The children alone, in the order of the map, for walks that need no names.
    std::vector<ChildEntry> snapshotChildren() const;
    // The members whose names are not among rNames (the directory's) report
    // themselves gone; a child renamed within the folder moves to its new name.
    void removeVanished(const std::vector<String>& rNames);
    // rNames[i] is the framework text of rListing.name(i), or empty until the
    // child's making converts it (a first reading). Only bNews reports the
    // children inserted.
    void insertAppeared(std::vector<String>& rNames, const DirectoryListing& rListing, bool bNews);
    // Names the kernel saw arrive, inserted before the directory is read.
    void insertArrived(const std::vector<String>& rNames);
    // A child not known yet, rPath its path: made, kept, and announced in rEvent.
    void insertChild(const String& rName, const SharedPath& rPath, const struct stat& rStat,
        const Reference<XUnxDesktopConnector>& xConnector, ucb::ContentEvent& rEvent);
    // A made child enters the member map and gets this folder as its parent if it has none;
    // the map keeps aChild's hold (a caller that goes on using the child passes a copy).
    void enterChild(MemberKey aName, ContentEntry aChild);
    void reportInserted(const ContentEntry& rChild, ucb::ContentEvent& rEvent);
    void reportVanished(const MemberMap::Member& rMember);
    // The key of a child under its path's current name.
    static MemberKey nameOf(const DesktopContent& rChild);
    // Marks the directory as not read, so that the next update reads it.
    void forgetDirectoryTime(const struct timespec& rModified = {});
    // Drops the claim that someone asked for the children (close, dispose).
    void forgetListing();
    void commandInsert(DesktopCommandTask* pTask);
    // The transfer's one failure request; a failing system call's cause, where
    // it is not one of the refusals, goes along as its argument.
    void failTransfer(DesktopCommandTask* pTask, Int32 nError = 0);

    // The error of the last reading of the directory, until one succeeds.
    std::atomic<Int32> m_nReadError { 0 };
    // Its directory was read at least once: the change notifier keeps it in step.
    bool m_bListed = false;
    // Its directory was read once in this object's life (close and dispose
    // do not undo it): what the first reading finds was there before anyone
    // could hear of it, and is no news.
    bool m_bEverRead = false;
};

} // namespace com::kel::vona::hierarchy

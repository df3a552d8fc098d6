#pragma once

#include "content/ContentRegistry.hpp"
#include "content/LeafLock.hpp"
#include "content/RefreshStamp.hpp"
#include "content/SharedPath.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/hierarchy.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/ucb.hpp>
#include <com/kel/vona/util.hpp>
#include <vona/Any.hpp>
#include <vona/Mutex.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>
#include <vona/Thread.hpp>
#include <vona/WeakObject.hpp>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopVocabulary;
class DesktopIdentifier;
class DesktopCommandTask;
class DesktopPropertyTask;

// What the connector tells of a new content (its title unless it is the
// path's last component, and its type), asked before the registry is locked.
struct DesktopFirstTexts {
    bool bTitleIsName = false;
    // Asked with the kind alone (a directory entry's type): the content takes
    // its status and asks its MIME type when something first needs them.
    bool bKindOnly = false;
    String aTitle;
    std::uint32_t nMimeType = 0; // see MimeTypeNumbers
};

// The common base of every content: its path, the desktop texts the connector
// reports for it, its file status, identifier, parent, listeners and mutex, and
// the class-wide registry that maps a path to the one live content for it.
class DesktopContent : public WeakObject,
                       public ucb::XContent,
                       public ucb::XCommandTaskProcessor,
                       public ucb::XPropertyTaskProcessor,
                       public ucb::XCommandInfo,
                       public beans::XPropertySetInfo,
                       public lang::XComponent,
                       public XContentHierarchy {
public:
    enum propState { propOk = 0, propUnknown = 1, propWrongType = 2, propFailed = 3 };

    // A property change listener with the handles it named; no handles means all.
    struct PropertyListenerEntry {
        Reference<beans::XPropertiesChangeListener> xListener;
        std::vector<Int32> aHandles;
    };

    // The listener lists (under m_aMutex).
    struct Listeners {
        std::list<PropertyListenerEntry> aProperty;
        std::list<Reference<ucb::XContentEventListener>> aContent;
        std::list<Reference<lang::XEventListener>> aEvent;
    };

    // The large and the small icon file the connector named.
    struct IconFiles {
        String aLarge;
        String aSmall;
    };

    // What few contents ever hold. Under m_aStateMutex: the icon files once an
    // icon was read, the names the kernel saw arrive until an update, a title
    // that is not the path's last component (empty for none), and the system
    // error of a new content's last failed creation on disk, for its insert to
    // report. Under m_aMutex: the listener lists.
    struct Occasional {
        std::optional<IconFiles> aIcons;
        std::vector<String> aArrived;
        String aTitle;
        Listeners aListeners;
        Int32 nCreateError = 0;
        // Engaged while the texts are wanted (see settleRefreshMark): the
        // refresh stamp's own mark then.
        std::optional<bool> aRefreshMark;
    };

    // What the content keeps of its lstat record: the fields it uses. The
    // modification time as two fields: as a timespec, the 4 bytes beside its
    // nanoseconds would be padding, and every child has one.
    struct Status {
        dev_t nDevice = 0;
        ino_t nInode = 0;
        off_t nSize = 0;
        std::int64_t nModifiedSeconds = 0;
        std::int32_t nModifiedNanoseconds = 0;
        mode_t nMode = 0;
        uid_t nOwner = 0;
        gid_t nGroup = 0;

        Status() = default;
        explicit Status(const struct stat& rStat);
        struct timespec modified() const;
        void setModified(const struct timespec& rModified);
        // A record with these fields and every other one zero.
        struct stat toStat() const;
    };

    // The path of the invisible top node: no absolute path can take it.
    static constexpr char16_t s_aTopNodeName[] = u"**SuperSpecialDesktopTopNode**";
    // The same as a view: compared without measuring the text first.
    static constexpr std::u16string_view s_aTopNode = s_aTopNodeName;
    using TimeSource = std::time_t (*)();

    // --- class-wide ------------------------------------------------------------------------------

    // The one live content for a path (see ContentRegistry), or empty.
    using ContentEntry = hierarchy::ContentEntry;
    static ContentEntry findDesktopContent(const String& rPath);
    // The registered content, else a new one of the kind the path's own status
    // asks for; empty when nothing exists at the path.
    static ContentEntry createDesktopContent(
        const String& rPath, const Reference<XUnxDesktopConnector>& xConnector);
    // The same for an absolute, normalized path whose lstat record the caller
    // has just taken (relative to the directory it listed): no second one.
    static ContentEntry createDesktopContent(const SharedPath& rPath,
        const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat);
    // The same for a path whose type its directory entry gave, where
    // isMadeByKind says so: no status is taken until one is needed.
    static ContentEntry createDesktopContent(
        const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector, mode_t nType);
    // Whether a content of that type is made without its status: a plain
    // file that is no bookmark. The other kinds read more at their making
    // (a link its target, a bookmark its file, a folder keeps its directory's
    // time beside the status), and a listing holds few of them.
    static bool isMadeByKind(const SharedPath& rPath, mode_t nType);

    static void initStatics();
    static util::DateTime convertUTCsec(std::time_t nSeconds);

    // The clock behind the status refresh rule; tests replace it.
    static std::time_t currentTime();
    static void setTimeSource(TimeSource pSource);

    // Change notifier (implemented beside the notifier).
    static void addTimerClient(DesktopContent* pContent);
    static void removeTimerClient(DesktopContent* pContent);
    static void updateWorker(void* pArgument);

    // Error interaction (implemented beside the interaction requests).
    static Int32 handleError(
        Int32 nFlags, const Any& rRequest, const Reference<ucb::XContentTask>& xTask);
    static Int32 handleIOError(
        Int32 nError, Int32 nFlags, const Reference<ucb::XContentTask>& xTask);
    // The same for a copy that failed at rFailedEntry below the top of the item (a path from
    // the item's folder), which the request names; empty for the item itself.
    static Int32 handleIOError(Int32 nError, const std::string& rFailedEntry, Int32 nFlags,
        const Reference<ucb::XContentTask>& xTask);
    // The framework face of a command task, or null for none. Content code
    // reaches its tasks only through it: the tasks build on the contents.
    static ucb::XCommandTask* asCommandTask(DesktopCommandTask* pTask);
    // The task's environment (none for no task), without a reference taken:
    // a search asks it for every content, on many threads at once.
    static const Reference<ucb::XContentTaskEnvironment>& environmentOf(DesktopCommandTask* pTask);
    // A command that would do nothing for this content: the client is told
    // why (abort is the only answer) and the task ends aborted.
    static void refuseCommand(ucb::IOErrorCode eReason, DesktopCommandTask* pTask);

    // --- virtual operations, in slot order -------------------------------------------------------

    ~DesktopContent() override;
    virtual const Sequence<ucb::CommandInfo>& getCommandList() const = 0;
    virtual const Sequence<beans::Property>& getPropertyList() const = 0;
    virtual void doDispose();
    virtual void updateMembers();
    virtual void commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
        const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const;
    virtual void childDeleted(DesktopContent* pChild);
    virtual void childInserted(DesktopContent* pChild);
    virtual void materializeChild(DesktopContent* pChild);
    virtual bool createAsChild(const String& rParentPath) = 0;
    virtual void handleRenamed(const String& rNewPath, DesktopContent* pNewParent);
    virtual void handleDeleted();
    virtual String getSubPath(const String& rPath);
    virtual String getFullPath(const Sequence<Any>& rComponents);
    virtual propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask);
    virtual propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask);
    virtual void executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask);

    // --- framework interfaces --------------------------------------------------------------------

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    // XContent
    Reference<ucb::XContentIdentifier> getIdentifier() override;
    String getContentType() override;
    void addContentEventListener(const Reference<ucb::XContentEventListener>& xListener) override;
    void removeContentEventListener(
        const Reference<ucb::XContentEventListener>& xListener) override;
    // XCommandTaskProcessor
    Reference<ucb::XCommandTask> createCommandTask(const ucb::Command& rCommand,
        const Reference<ucb::XResultAcceptor>& xAcceptor,
        const Reference<ucb::XContentTaskEnvironment>& xEnvironment) override;
    Reference<ucb::XCommandInfo> getCommandsInfo() override;
    // XPropertyTaskProcessor
    Reference<ucb::XPropertyTask> createPropertyTask(ucb::PropertyTaskType eType,
        const Sequence<beans::PropertyValue>& rProperties,
        const Reference<ucb::XContentTaskEnvironment>& xEnvironment) override;
    Reference<beans::XPropertySetInfo> getPropertySetInfo() override;
    void addPropertiesChangeListener(const Sequence<String>& rNames,
        const Reference<beans::XPropertiesChangeListener>& xListener) override;
    void removePropertiesChangeListener(const Sequence<String>& rNames,
        const Reference<beans::XPropertiesChangeListener>& xListener) override;
    // XPropertySetInfo
    Sequence<beans::Property> getProperties() override;
    beans::Property getPropertyByName(const String& rName) override;
    bool hasPropertyByName(const String& rName) override;
    // XCommandInfo
    Sequence<ucb::CommandInfo> getCommands() override;
    ucb::CommandInfo getCommandInfoByName(const String& rName) override;
    ucb::CommandInfo getCommandInfoByHandle(Int32 nHandle) override;
    bool hasCommandByName(const String& rName) override;
    bool hasCommandByHandle(Int32 nHandle) override;
    // XComponent
    void dispose() override;
    void addEventListener(const Reference<lang::XEventListener>& xListener) override;
    void removeEventListener(const Reference<lang::XEventListener>& xListener) override;
    // XContentHierarchy
    Sequence<Any> getHierarchyIdentifierFromContent(
        const Reference<ucb::XContent>& xContent) override;
    Reference<ucb::XContent> getContentFromHierarchyIdentifier(
        const Sequence<Any>& aRelativeIdentifier) override;
    bool compareHierarchyIdentifiers(
        const Sequence<Any>& rFirst, const Sequence<Any>& rSecond) override;

    // --- events ----------------------------------------------------------------------------------

    void broadcastContentEvent(
        ucb::ContentEvent& rEvent, lang::XInterface* pSource = nullptr) const;
    void firePropertiesChangeEvent(const Sequence<beans::PropertyChangeEvent>& rEvents);

    // --- commands --------------------------------------------------------------------------------

    void commandDelete(const ucb::Command& rCommand, DesktopCommandTask* pTask);
    void commandUndelete(const ucb::Command& rCommand, DesktopCommandTask* pTask);

    // --- consistent reads of fields that other threads may replace -------------------------------

    String getPath() const;
    // The path as the content holds it, for holders that share it (the
    // registry, the identifier).
    SharedPath getSharedPath() const;
    String getTitle() const;
    // The status, taken now if it was not yet (see readStatusOnNeed).
    struct stat getStat();
    mode_t getFileType() const; // mode & S_IFMT, known from the start
    bool isFolder() const { return getFileType() == S_IFDIR; }
    Reference<XUnxDesktopConnector> getConnector() const;
    // The parent with a reference of the caller's own, or empty when there is
    // none or it has gone: the link does not keep the parent alive, since the
    // parent keeps its children and the two would otherwise never go.
    ContentEntry getParent() const;
    // Sets or clears (null) both parent links together.
    void setParent(DesktopContent* pParent);
    // A new path: the identifiers given out so far keep the old one.
    void setPath(const String& rPath);
    void setStat(const struct stat& rStat);
    // The content has been reported deleted: until its path exists again,
    // updates that find it missing do not report it once more.
    void markDeleted() { m_bReportedDeleted.store(true); }
    // The change notifier's pass over this content: the status is taken from
    // the disk whatever the refresh interval says, and while the update runs
    // isPolling() tells that no client asked for it.
    void pollForChanges();
    static bool isPolling();

    // Kernel notification (implemented beside the kernel source's updates).
    // The directory changed on disk: the next update reads it, whatever its
    // modification time says (its resolution may hide a second change).
    // rArrived: names that the kernel saw arrive; that update inserts them
    // before it reads the directory, so that clients hear of them sooner.
    void markChangedOnDisk(std::vector<String> aArrived = {});
    // The pass's update of this content, then its status and desktop texts
    // (asked again after a change of data) compared with what they were:
    // differences go to the property listeners.
    void reportChangesOnDisk(bool bDataChanged);
    // A rename seen on disk within one folder (null when it has no live
    // content): the content at the old path follows it to the new one.
    static void followRename(
        DesktopContent* pFolder, const String& rOldPath, const String& rNewPath);
    // Every live content below the old folder path takes its place below the
    // new one (path, identifier, registry entry; its parent stays) and tells
    // its listeners so: whatever moves with a folder is no content deleted.
    static void moveContentsBelow(const String& rOldFolder, const String& rNewFolder);
    // A closed folder: its directory is watched no longer unless someone
    // listens to it. Called under m_aMutex.
    void unwatchUnlessListened();

protected:
    friend class DesktopNewChild; // makes a new child real with adoptNewPath

    // The matches a part of a search finds on a helper thread, kept in their
    // order while one of these lives on that thread, for the search's own
    // thread to report (see the folder's search).
    class KeptMatches {
    public:
        KeptMatches();
        ~KeptMatches();
        KeptMatches(const KeptMatches&) = delete;
        KeptMatches& operator=(const KeptMatches&) = delete;

        std::vector<ucb::ContentEvent> aEvents;

        // The one living on this thread, if any.
        static KeptMatches*& onThisThread();

    private:
        KeptMatches* m_pOuter;
    };
    // Tells the origin's listeners of a match; the task is the source.
    static void reportMatch(
        DesktopContent* pOrigin, ucb::ContentEvent& rEvent, DesktopCommandTask* pTask);

    using FirstTexts = DesktopFirstTexts;
    static FirstTexts askFirstTexts(const SharedPath& rPath,
        const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat);
    // The title alone, for a content made by its kind (rKind has only the type bits).
    static FirstTexts askFirstTitle(const SharedPath& rPath,
        const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rKind);

    DesktopContent(const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat, FirstTexts&& rTexts = {});

    // Makes this content the one live content for its path, under the registry mutex.
    void enterIntoRegistry();

    void onLastRelease() override;

    // The path converted for system calls.
    std::string getSystemPath() const;
    // Whether the kernel said the directory changed since the last call.
    bool takeChangedOnDisk() { return m_bChangedOnDisk.exchange(false); }
    std::vector<String> takeArrivedOnDisk();
    // The listener lists, made on first use. Under m_aMutex.
    Listeners& listeners();
    // The listener lists when made, else null. Under m_aMutex.
    Listeners* madeListeners() const;
    Occasional& occasional(); // made on first use; under m_aStateMutex
    // The occasional state when made, else null; its fields under their mutex.
    Occasional* madeOccasional() const { return m_pOccasional.load(std::memory_order_acquire); }
    bool hasContentListeners() const; // under m_aMutex
    // This object's identity as event sources and references name it.
    lang::XInterface* getInterface() const;
    bool hasIdentifier() const;
    // Whether the property's value comes from the status beyond its type.
    static bool readsStatus(Int32 nHandle);
    // The read-only rule for a status: the link kind applies it to its target's.
    bool isReadonly(const struct stat& rStat) const;
    static bool isReadonly(uid_t nOwner, gid_t nGroup, mode_t nMode);
    // Sets the title; under m_aStateMutex. A title that is the last component
    // of the path (as most are) is not kept twice: it is read from the path;
    // another one is kept with the occasional state.
    void takeTitle(const String& rTitle);
    void keepTitle(String&& rTitle); // under m_aStateMutex
    bool hasKeptTitle() const; // under m_aStateMutex
    // Whether an update must ask the connector for the texts: no title is
    // kept, and the name is none. Under m_aStateMutex.
    bool textsWanted() const;
    // The refresh rule, whether the texts are wanted or not; under m_aStateMutex.
    bool refreshDue(std::time_t nNow) const;
    void noteRefreshed(std::time_t nNow);
    void markRefreshDue();
    // After a change of the title or the path; under m_aStateMutex.
    void settleRefreshMark();
    String titleText() const; // under m_aStateMutex
    std::u16string_view titleView() const; // under m_aStateMutex, valid while it is held
    // The system error of the last failed creation on disk (0: none), kept for
    // the insert that asked for it to report.
    void keepCreateError(Int32 nError);
    Int32 createError() const;
    // A content made by its kind takes its status here when first needed: an
    // lstat, which starts the refresh interval. False while it has none (the
    // path cannot be read; the next refresh tells whether it is gone).
    bool readStatusOnNeed();
    // The status as kept, not taken now: only its type where none was read.
    struct stat keptStat() const;
    String mimeTypeText() const; // under m_aStateMutex
    // Takes the path of a child just made on disk: its status, a new
    // identifier and the connector's texts for it, all in one step.
    void adoptNewPath(const String& rPath, const struct stat& rStat, const DesktopEntry& rTexts);

    // Fields. m_aMutex guards the listener lists and the kinds' own state;
    // m_aStateMutex is a leaf lock (never held while calling out or taken
    // again by its holder: it is not recursive) for the fields
    // that the change notifier may replace while task threads read them: the
    // texts, the path, the status, the identifier and the parent links.
    SharedPath m_aPath;
    Status m_aStat;
    mutable Mutex m_aMutex;
    Reference<XUnxDesktopConnector> m_xConnector;
    // The identifier given out last, while it lives (see DesktopIdentifier::linked).
    DesktopIdentifier* m_pIdentifier = nullptr;
    // The parent's weak adapter: it yields the parent while the parent lives.
    Reference<lang::XAdapter> m_xParent;
    mutable LeafLock m_aStateMutex;
    // The type's number in MimeTypeNumbers; none until the connector named one.
    std::uint32_t m_nMimeType = 0;
    // Made when first needed, under m_aStateMutex, and kept until the content
    // goes; atomic since the listener lists in it are reached under m_aMutex.
    std::atomic<Occasional*> m_pOccasional { nullptr };
    // The names and lists live as long as any content: each counts as a holder.
    struct VocabularyHold {
        VocabularyHold();
        ~VocabularyHold();
        VocabularyHold(const VocabularyHold&) = delete;
        VocabularyHold& operator=(const VocabularyHold&) = delete;
    };
    [[no_unique_address]] VocabularyHold m_aVocabularyHold;
    // Last, the flags and the refresh stamp share one 8-byte word. The bits
    // under m_aStateMutex: the title is the path's last component; it has an
    // identifier (made when asked for); its status was read (else only the
    // type in it is known); its MIME type was asked (else it is asked with
    // the status at the first getContentType). The last two change on first
    // need.
    bool m_bTitleIsName : 1 = false;
    bool m_bIdentified : 1 = false;
    bool m_bStatusRead : 1 = true;
    bool m_bTypeAsked : 1 = true;
    std::atomic<bool> m_bReportedDeleted { false };
    std::atomic<bool> m_bChangedOnDisk { false };
    // The last status refresh (or the first reading on need); under m_aStateMutex.
    RefreshStamp m_aRefreshed;

private:
    void commandInsert(DesktopCommandTask* pTask);
    void startSearch(const ucb::Command& rCommand, DesktopCommandTask* pTask);
    propState renameByTitle(const String& rTitle);
    // Title and MIME type, asked again.
    void fetchDesktopTexts();
    // The icon files, asked for once after the texts were (re)fetched.
    void fetchIcons();
    bool moveToTrash(DesktopCommandTask* pTask);
    bool deleteForGood(DesktopCommandTask* pTask);
    // Tells the trash can of an item moved into the trash; false after reporting its refusal.
    bool reportToTrashCan(const String& rTrashPath, DesktopCommandTask* pTask);
    // The content broker, or empty when the service manager cannot make one.
    static Reference<lang::XInterface> createBroker();

    static std::atomic<TimeSource> s_pTimeSource;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <trash/TrashLayout.hpp>
#include <vona/FileDescriptor.hpp>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace com::kel::vona {

// The journal of one trash. Every move into the trash or out of it, and every deletion
// for good, is an operation: its intent is in the index before anything moves, and it is marked
// finished after. An operation whose process died is settled by the next journal call in any
// process: finished when its item arrived (or is gone, for a deletion), rolled back when it never
// left (or is still there, in whole or part), never lost; the partial copy of a move across file
// systems that was cut off goes, and a copy cut off while its source was removed takes from the
// source only what equals the copy. A trash, a restore or a deletion for good appends its intent
// to the index and later writes what it became over it (and over the item's finished entry when
// the item left): it reads the index once, to find its place or its entry, and writes no other
// entry. Calls are serialised across threads and processes by a lock on the trash directory.
class TrashJournal {
public:
    class Operation {
    public:
        Operation(Operation&& rOther) noexcept;
        Operation& operator=(Operation&&) = delete;
        ~Operation();
        const std::string& trashPath() const { return m_aTrashPath; }
        const std::string& originalPath() const { return m_aOriginalPath; }
        // The folder in the trash that holds trashPath() (the destination of a trash, the
        // source of a restore), open as the journal checked it: the move goes through it, never
        // through the trash's path again. -1 where the layout moves items by their paths.
        int trashFolder() const { return m_aFolder.get(); }

    private:
        friend class TrashJournal;
        Operation() = default;
        std::string m_aName;
        std::string m_aTrashPath;
        std::string m_aOriginalPath;
        int m_nLock = -1;
        // The intent as the index holds it, padded with empty lines to room for what it becomes,
        // and where it begins; -1 when it was saved with the whole index.
        TrashEntry m_aIntent;
        std::string m_aIntentText;
        long long m_nIntentAt = -1;
        FileDescriptor m_aFolder;
        // The finished entry of the item a restore or a deletion takes, as the index holds it,
        // and where it begins; -1 when the index holds none.
        std::string m_aEntryText;
        long long m_nEntryAt = -1;
        // The layout's folders above an item being deleted that no other entry needs, innermost
        // first: they go with it when it leaves them empty.
        std::vector<std::string> m_aFolders;
    };

    // The journal of a trash in the provider's own layout.
    explicit TrashJournal(std::string aTrashDirectory);
    explicit TrashJournal(std::shared_ptr<const TrashLayout> pLayout);

    // Records the intent to move rOriginal into the trash, at a free place of the layout, and
    // the item's record. Makes the trash directory when needed.
    // Throws io::IOException.
    Operation beginTrash(const std::string& rOriginal, std::time_t nNow);
    // Records the intent to move the item at rTrashPath back; its original place comes from the
    // index (or from the layout for an item no entry names). Throws io::IOException.
    Operation beginRestore(const std::string& rTrashPath);
    // Frees some space on a full disk; false when there is nothing left to free.
    using RoomMaker = std::function<bool()>;

    // Records the intent to delete the item at rTrashPath for good. Its entry stays until the
    // item is gone: finish drops it then, and keeps it listed while anything of the item is
    // left. Where the disk is too full for the intent, rMakeRoom (which may remove parts of
    // the item: whatever is left stays listed) frees space until it fits. Throws
    // io::IOException.
    Operation beginPurge(const std::string& rTrashPath, const RoomMaker& rMakeRoom = {});
    // Deletes what a damaged entry leaves: the item at rTrashPath that no valid record names
    // (removed by rRemoveItem, which returns 0 or the error) and the damaged record rRecord
    // (either may be empty). Refused when a valid entry names them by now. 0 or the item's
    // error. Throws io::IOException.
    int discardDamaged(const std::string& rTrashPath, const std::string& rRecord,
        const std::function<int()>& rRemoveItem);
    // The move is going across file systems by copying (which a recovery finishes differently).
    void markCopying(Operation& rOperation);
    // The move happened / did not happen.
    void finish(Operation& rOperation);
    void cancel(Operation& rOperation);
    // An item that someone else moved to rTrashPath, recorded unless an entry names it already.
    void record(const std::string& rTrashPath, std::time_t nNow);
    // What the trash holds: finished entries whose item is there (the latest per place, oldest
    // first), then items no entry names (FOUND), then DAMAGED lines.
    std::vector<TrashEntry> list();
    // The item at rTrashPath as list() gives it, when an entry names it (none for an item only
    // a listing finds). Reads no record but the item's own.
    std::optional<TrashEntry> find(const std::string& rTrashPath);
    // The latest deletion of rOriginal that an entry names and whose item is in the trash, as
    // list() gives it. Where the layout keeps the original places in records of their own,
    // every record is read.
    std::optional<TrashEntry> findDeletionOf(const std::string& rOriginal);

    const std::string& directory() const { return m_pLayout->directory(); }
    const TrashLayout& layout() const { return *m_pLayout; }

private:
    class Locked;
    // What an operation came to: the entry its intent becomes, if any, and whether the item
    // left the trash, taking its finished entry with it.
    struct Outcome {
        std::optional<TrashEntry> aNow;
        bool bLeft = false;
    };
    // What an operation whose intent the index holds at a known place came to, written over
    // its intent (and over the finished entry of an item that left) without reading the other
    // entries: rUpdate brings the layout's own records up to date. False when the index has
    // been rewritten since, or another operation began since a deletion that may take folders
    // (the entries must then be read).
    bool settleInPlace(
        Operation& rOperation, const std::function<Outcome(const TrashEntry&)>& rUpdate);
    // The latest item that rWanted takes, read with the records an operation on the item at
    // pItem needs (every record without one).
    std::optional<TrashEntry> latestListed(
        const std::string* pItem, const std::function<bool(const TrashEntry&)>& rWanted);
    // The operation is over: its lock file goes.
    void end(Operation& rOperation);
    // Whether rTrashPath is the item this process last finished trashing, still named where the
    // index held it then.
    bool isJustFinished(const std::string& rTrashPath) const;
    // A restore or a purge of the item at rTrashPath.
    Operation beginOnItem(
        const std::string& rTrashPath, TrashEntry::State eAction, const RoomMaker& rMakeRoom = {});

    std::shared_ptr<const TrashLayout> m_pLayout;
};

} // namespace com::kel::vona

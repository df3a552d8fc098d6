#pragma once

#include <vona/FileDescriptor.hpp>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace com::kel::vona {

// One entry of a trash's journal, or one item of a listing.
struct TrashEntry {
    enum class State {
        DONE, // the item is in the trash
        TRASHING, // intent: the item is on its way into the trash
        TRASHING_BY_COPY, // the same, copied from another file system
        RESTORING, // intent: the item is on its way back
        RESTORING_BY_COPY, // the same, copied to another file system
        PURGING, // intent: the item is being deleted for good
        FOUND, // an item in the trash that no entry names (listings only)
        DAMAGED, // a record that is not a valid entry; never followed
    };
    State eState = State::DONE;
    std::time_t nTime = 0;
    std::string aTrashPath;
    std::string aOriginalPath;
    // The lock file's name of the operation behind an intent.
    std::string aOperation;
    // A damaged index line as it was read (empty when it was too long to keep).
    std::string aLine;
    // The file that holds this entry's record when the layout keeps it outside the index (for a
    // damaged line of the index, the index).
    std::string aRecord;
    // Why a DAMAGED entry is not a valid one.
    std::string aWhy;
    // Where the index holds the entry's lines and how many bytes they take (with the note of
    // its original place); -1 for an entry the index did not give.
    long long nIndexAt = -1;
    std::size_t nIndexLength = 0;
};

// Whether an entry is an intent of an operation under way (or cut off).
bool isPendingTrashEntry(const TrashEntry& rEntry);
// Whether rPath lies strictly below rDirectory.
bool isPathWithin(const std::string& rPath, const std::string& rDirectory);
// Whether rPath is rDirectory or lies below it.
bool isPathAtOrWithin(const std::string& rPath, const std::string& rDirectory);
// Whether an entry (any state but damaged) names an item strictly below rPath.
bool isAncestorOfTrashEntry(const std::vector<TrashEntry>& rEntries, const std::string& rPath);
// The latest entry (any state but damaged) whose item is at rPath or lies above it.
const TrashEntry* trashEntryHolding(
    const std::vector<TrashEntry>& rEntries, const std::string& rPath, bool bStrictlyAbove);

// Where a trash keeps its items and how it keeps their records. The journal runs every move
// into and out of the trash through it, so trashing, restoring and settling what a killed
// process left are one implementation for every layout.
class TrashLayout {
public:
    virtual ~TrashLayout() = default;

    // The directory that holds the journal's index and the operations' locks.
    const std::string& directory() const { return m_aPath; }

    // Makes the trash's directories (when bCreate) and checks that they are this user's own;
    // false when there is no trash and bCreate is false. Throws io::IOException with the
    // reason. The folders as checked stay open, and every later step reaches them through
    // those descriptors, never through their paths again: a folder swapped for a link after
    // the check is never followed. (The journal calls it, and uses the layout, under its lock.)
    virtual bool prepare(bool bCreate) const = 0;
    // The trash directory as prepare() checked it, open; -1 before.
    int directoryFd() const { return m_aDirectory.get(); }
    // Throws io::IOException when a folder prepare() checked is no longer the one its path
    // leads to (swapped since): what would follow would land where the user no longer sees it.
    virtual void checkUnswapped() const;
    // Opens into rFolder the folder that holds the item at rTrashPath, reached from the checked
    // folders without following a link, for the moves of the item: 0 or the error. rFolder stays
    // invalid where the layout moves items by their paths.
    virtual int openItemFolder(const std::string&, FileDescriptor&) const { return 0; }
    // Whether the trash holds an entry at rTrashPath (a link counts, unfollowed), looked up as
    // openItemFolder reaches it.
    virtual bool holds(const std::string& rTrashPath) const;
    // Called right after the checks of prepare(), for tests that swap a folder at that moment.
    void setAfterCheck(std::function<void()> aAfterCheck)
    {
        m_aAfterCheck = std::move(aAfterCheck);
    }
    // The free place for an item from rOriginal, given the journal's entries.
    virtual std::string place(
        const std::vector<TrashEntry>& rEntries, const std::string& rOriginal) const = 0;
    // Writes the record of an item about to move in (after its intent); false when another
    // program took the place meanwhile. Throws io::IOException.
    virtual bool writeRecord(const TrashEntry& rEntry) const = 0;
    // The item of rEntry arrived in the trash: what the layout keeps about it besides its
    // record is brought up to date.
    virtual void completeRecord(const TrashEntry& rEntry) const = 0;
    // Removes the record of an item that left the trash or never arrived.
    virtual void removeRecord(const TrashEntry& rEntry) const = 0;
    // Removes a damaged record of its own (never one of the index, nor a file outside).
    virtual void discardRecord(const TrashEntry&) const { }
    // The place of the item that the record file rRecord of the layout's own is about; empty
    // when the layout keeps no records of its own.
    virtual std::string itemOfRecord(const std::string&) const { return {}; }
    // Adds the records the layout keeps outside the index to rEntries, which holds the
    // index's entries.
    virtual void readRecords(std::vector<TrashEntry>& rEntries) const = 0;
    // The same for the records an operation on the item at rTrashPath needs (none for an empty
    // path): all but a listing need no more than those of the item and of what holds it.
    virtual void readRecordsOf(
        const std::string& rTrashPath, std::vector<TrashEntry>& rEntries) const
    {
        if (!rTrashPath.empty())
            readRecords(rEntries);
    }
    // Whether the index keeps rEntry; the layout keeps the other entries in records of its own.
    virtual bool indexKeeps(const TrashEntry& rEntry) const = 0;
    // Whether rPath is a normal path of an item, or of a part of one, in this trash.
    virtual bool isInside(const std::string& rPath) const = 0;
    // The original place of an item no entry names; empty when the layout cannot tell.
    virtual std::string defaultOriginal(const std::string& rTrashPath) const = 0;
    // Items in the trash that no entry names (FOUND), restorable to their default original.
    virtual std::vector<TrashEntry> found(const std::vector<TrashEntry>& rEntries) const = 0;

protected:
    explicit TrashLayout(std::string aDirectory)
        : m_aPath(std::move(aDirectory))
    {
    }
    // Keeps the trash directory that prepare() checked.
    void keepChecked(FileDescriptor aDirectory) const { m_aDirectory = std::move(aDirectory); }
    // The end of prepare()'s checks.
    void afterCheck() const
    {
        if (m_aAfterCheck)
            m_aAfterCheck();
    }
    // Throws io::IOException when the folder at rPath is not the open folder nFd.
    static void checkUnswapped(int nFd, const std::string& rPath);

private:
    std::string m_aPath;
    mutable FileDescriptor m_aDirectory;
    std::function<void()> m_aAfterCheck;
};

} // namespace com::kel::vona

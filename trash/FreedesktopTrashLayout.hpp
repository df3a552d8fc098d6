#pragma once

#include <trash/TrashLayout.hpp>

namespace com::kel::vona {

// A trash as the desktop's file managers keep it: the items in "files", one
// "NAME.trashinfo" per item in "info" (its record: the original place, percent-encoded, and
// the local time of the deletion), and the cache "directorysizes" when it is there.
class FreedesktopTrashLayout : public TrashLayout {
public:
    enum class Kind {
        HOME, // $XDG_DATA_HOME/Trash: original places are absolute
        SHARED_VOLUME, // $topdir/.Trash/$uid below an administrator's sticky folder
        OWN_VOLUME, // $topdir/.Trash-$uid
    };
    static constexpr std::size_t MAX_RECORD = 64u << 10;

    // A volume's trash reads and writes original places relative to rTop.
    FreedesktopTrashLayout(std::string aDirectory, Kind eKind, std::string aTop = {});

    Kind kind() const { return m_eKind; }
    std::string files() const { return directory() + "/files"; }
    std::string info() const { return directory() + "/info"; }

    bool prepare(bool bCreate) const override;
    void checkUnswapped() const override;
    int openItemFolder(const std::string& rTrashPath, FileDescriptor& rFolder) const override;
    bool holds(const std::string& rTrashPath) const override;
    std::string place(
        const std::vector<TrashEntry>& rEntries, const std::string& rOriginal) const override;
    bool writeRecord(const TrashEntry& rEntry) const override;
    void completeRecord(const TrashEntry& rEntry) const override;
    void removeRecord(const TrashEntry& rEntry) const override;
    void readRecords(std::vector<TrashEntry>& rEntries) const override;
    void readRecordsOf(
        const std::string& rTrashPath, std::vector<TrashEntry>& rEntries) const override;
    bool indexKeeps(const TrashEntry& rEntry) const override;
    bool isInside(const std::string& rPath) const override;
    std::string defaultOriginal(const std::string&) const override { return {}; }
    // Items in "files" without a record, listed DAMAGED: no original place is known.
    std::vector<TrashEntry> found(const std::vector<TrashEntry>& rEntries) const override;
    void discardRecord(const TrashEntry& rEntry) const override;
    std::string itemOfRecord(const std::string& rRecord) const override;

    // The record's text for an item from rOriginal deleted at nTime.
    std::string recordText(const std::string& rOriginal, std::time_t nTime) const;
    // The entry a record's text stands for (DAMAGED when it is not a valid record of this
    // trash); rName is the item's name in "files".
    TrashEntry parseRecord(const std::string& rText, const std::string& rName) const;

private:
    // The trash directory, checked by its kind, open.
    FileDescriptor openDirectory(bool bCreate) const;
    std::string recordPath(const std::string& rName) const;
    static std::string recordName(const std::string& rName);
    // The record of the item rName: 0 or the error (EINVAL: no regular file, or a link).
    int readRecord(const std::string& rName, std::string& rText) const;
    // Whether rPath names a record file in "info".
    bool isRecordFile(const std::string& rPath) const;
    // The item's name in "files" when rTrashPath is an item's place (not a part of one).
    std::string nameOf(const std::string& rTrashPath) const;
    std::string resolve(const std::string& rStored) const;
    // Adds the entry of the record of the item rName to rRecords unless an operation of rEntries
    // names the item.
    void addRecord(const std::string& rName, const std::vector<TrashEntry>& rEntries,
        std::vector<TrashEntry>& rRecords) const;
    void updateSizes(const std::string& rName, const std::string& rLine) const;

    Kind m_eKind;
    std::string m_aTop;
    // "files" and "info" as prepare() checked them.
    mutable FileDescriptor m_aFiles;
    mutable FileDescriptor m_aInfo;
};

} // namespace com::kel::vona

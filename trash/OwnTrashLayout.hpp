#pragma once

#include "TrashIndex.hpp"

#include <trash/TrashLayout.hpp>

namespace com::kel::vona {

// The provider's own layout: an item keeps its absolute path below the trash directory (a
// numbered sibling when that place is taken), and the index holds every record.
class OwnTrashLayout : public TrashLayout {
public:
    explicit OwnTrashLayout(std::string aDirectory);

    bool prepare(bool bCreate) const override;
    std::string place(
        const std::vector<TrashEntry>& rEntries, const std::string& rOriginal) const override;
    bool writeRecord(const TrashEntry&) const override { return true; }
    void completeRecord(const TrashEntry&) const override { }
    void removeRecord(const TrashEntry&) const override { }
    void readRecords(std::vector<TrashEntry>&) const override { }
    bool indexKeeps(const TrashEntry&) const override { return true; }
    bool isInside(const std::string& rPath) const override { return m_aIndex.isInside(rPath); }
    std::string defaultOriginal(const std::string& rTrashPath) const override
    {
        return m_aIndex.defaultOriginal(rTrashPath);
    }
    std::vector<TrashEntry> found(const std::vector<TrashEntry>& rEntries) const override;

private:
    TrashIndex m_aIndex;
};

} // namespace com::kel::vona

#pragma once

#include <trash/TrashJournal.hpp>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace com::kel::vona {

// The index file of a trash directory: one line per entry, read within fixed bounds and in one
// pass. A finished entry is the line "<UTC time>\t<trash path>", as it always was; a place that
// does not follow from the trash path adds "original\t<trash path>\t<original path>"; an intent
// is "pending\t<operation>\t<trash|restore>\t<UTC time>\t<trash path>\t<original path>".
// Readers that know only the first form skip the others. Tabs, line ends and "%" in paths are
// written as %XX.
class TrashIndex {
public:
    static constexpr const char* NAME = ".vona-trash-index";
    static constexpr std::size_t MAX_LINE = 64u << 10;
    static constexpr std::size_t MAX_SIZE = 16u << 20;

    explicit TrashIndex(std::string aTrashDirectory);

    // Reads the index: 0, or the error (EINVAL: not a regular file; EFBIG: over MAX_SIZE, whose
    // tail is then one damaged entry). A missing index is an empty one.
    int read(std::vector<TrashEntry>& rEntries) const;
    // Replaces the index whole (a new file renamed over the old one): 0 or the error.
    int write(const std::vector<TrashEntry>& rEntries) const;

    // The original place an item of the trash path has by the layout: the path after the
    // trash directory.
    std::string defaultOriginal(const std::string& rTrashPath) const;
    // Whether rPath is a normal path strictly below the trash directory.
    bool isInside(const std::string& rPath) const;

    const std::string& directory() const { return m_aDirectory; }
    std::string path() const { return m_aDirectory + "/" + NAME; }

    static std::string formatUtc(std::time_t nTime);

private:
    TrashEntry parse(const std::string& rLine) const;
    void attachOriginal(std::vector<TrashEntry>& rEntries, const TrashEntry& rNote) const;

    std::string m_aDirectory;
};

} // namespace com::kel::vona

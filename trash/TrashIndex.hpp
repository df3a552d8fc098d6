#pragma once

#include <trash/TrashJournal.hpp>
#include <vona/Path.hpp>

#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <vector>

namespace com::kel::vona {

// The index file of a trash directory: one line per entry, read within fixed bounds and in one
// pass. A finished entry is the line "<UTC time>\t<trash path>", as it always was; a place that
// does not follow from the trash path adds "original\t<trash path>\t<original path>"; an intent
// is "pending\t<operation>\t<trash|restore>\t<UTC time>\t<trash path>\t<original path>".
// Readers that know only the first form skip the others, and every reader skips empty lines: an
// operation appends its intent followed by empty lines and later overwrites that stretch in place
// with what it became, so that it touches no other entry. Tabs, line ends and "%" in paths are
// written as %XX.
class TrashIndex {
public:
    static constexpr const char* NAME = ".vona-trash-index";
    static constexpr std::size_t MAX_LINE = 64u << 10;
    static constexpr std::size_t MAX_SIZE = 16u << 20;

    explicit TrashIndex(std::string aTrashDirectory);
    // The trash directory, open (borrowed): from then on the index is reached through it, never
    // through the directory's path again.
    void useFolder(int nFolder) { m_nFolder = nFolder; }

    // Reads the index: 0, or the error (EINVAL: not a regular file; EFBIG: over MAX_SIZE, whose
    // tail is then one damaged entry). A missing index is an empty one.
    // pBlankLines, when given, counts the empty lines.
    int read(std::vector<TrashEntry>& rEntries, std::size_t* pBlankLines = nullptr) const;
    // Replaces the index whole (a new file renamed over the old one): 0 or the error.
    int write(const std::vector<TrashEntry>& rEntries) const;
    // The most an operation's stretch may hold: one page, inside which a write is never cut
    // off halfway by a kill (the kernel stops a write killed midway only between pages).
    static constexpr std::size_t MAX_IN_PLACE = 4096;
    // Whether the nLength bytes (at least one) from nOffset lie within one such page.
    static bool isWithinOnePage(long long nOffset, std::size_t nLength)
    {
        const long long nPage = (long long)MAX_IN_PLACE;
        return nOffset / nPage == (nOffset + (long long)nLength - 1) / nPage;
    }

    // Adds rText (of at most MAX_IN_PLACE) at the end, on a line of its own and within one page
    // (empty lines fill up to the next one where needed), and syncs it: 0 or the error, rOffset
    // then telling where it begins. A failed write is cut off again.
    int append(const std::string& rText, long long& rOffset) const;
    // Whether the index holds rText at nOffset.
    bool holds(long long nOffset, const std::string& rText) const;
    // The nLength bytes at nOffset; empty when the index does not hold as many there.
    std::string textAt(long long nOffset, std::size_t nLength) const;
    // The index's size in bytes; -1 when it cannot be told.
    long long size() const;
    // Overwrites rOld at nOffset with rNew (of the same size, within the page append put it
    // in) and syncs it: 0, ESTALE when the
    // index no longer holds rOld there, or the error.
    int overwrite(long long nOffset, const std::string& rOld, const std::string& rNew) const;
    // The lines of rEntry as the index holds them. With bNoteOriginal a finished entry notes its
    // original place even where the trash path tells it: that longer form fills most of the room
    // its intent took.
    std::string lines(const TrashEntry& rEntry, bool bNoteOriginal = false) const;

    // The original place an item of the trash path has by the layout: the path after the
    // trash directory.
    std::string defaultOriginal(const std::string& rTrashPath) const;
    // Whether rPath is a normal path strictly below the trash directory.
    bool isInside(const std::string& rPath) const;

    const std::string& directory() const { return m_aDirectory; }
    std::string path() const { return joinPath(m_aDirectory, NAME); }

    static std::string formatUtc(std::time_t nTime);

private:
    // The index for the *at calls: its name in the folder, else its path.
    std::string atName() const;
    TrashEntry parse(const std::string& rLine) const;
    void attachOriginal(std::vector<TrashEntry>& rEntries, const TrashEntry& rNote) const;

    std::string m_aDirectory;
    int m_nFolder = AT_FDCWD;
};

} // namespace com::kel::vona

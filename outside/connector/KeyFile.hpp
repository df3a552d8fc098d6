#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace com::kel::vona::hierarchy {

// The "[Group]" / "Key=Value" text format of desktop entries, icon theme indexes and settings
// files. The text is kept line by line, so that a changed value can be written back with every
// other line (comments, other groups, unknown keys) exactly as it was. The lines are views of
// one copy of the text (an icon theme index has thousands), so the object is not copied.
class KeyFile {
public:
    explicit KeyFile(const std::string& rText);
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    // The raw value of Key in the first group of that name, or nothing.
    std::optional<std::string> getValue(const std::string& rGroup, const std::string& rKey) const;

    // Replaces the value of Key in the group, or adds the key at the end of the group; false when
    // the file has no such group.
    bool setValue(const std::string& rGroup, const std::string& rKey, const std::string& rValue);

    std::string toString() const;

private:
    // The lines of a group: its header and what follows up to the next header.
    using Range = std::pair<std::size_t, std::size_t>;

    // A line "Key=Value" that setValue writes.
    std::string_view written(const std::string& rKey, const std::string& rValue);
    // The lines of the first group of that name, or nothing.
    std::optional<Range> findGroup(const std::string& rGroup) const;

    const std::string m_aText;
    // The texts of the lines setValue wrote, where their views point.
    std::deque<std::string> m_aWritten;
    std::vector<std::string_view> m_aLines;
    // The first group of each name, by a view of the name in the text: icon theme indexes hold
    // hundreds of groups, read key by key, and a group holds a few keys.
    std::unordered_map<std::string_view, Range> m_aGroups;
    bool m_bFinalNewline = true;
};

} // namespace com::kel::vona::hierarchy

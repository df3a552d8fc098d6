#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace com::kel::vona::hierarchy {

// The "[Group]" / "Key=Value" text format of desktop entries, icon theme indexes and settings
// files. The text is kept line by line, so that a changed value can be written back with every
// other line (comments, other groups, unknown keys) exactly as it was.
class KeyFile {
public:
    explicit KeyFile(const std::string& rText);

    // The raw value of Key in the first group of that name, or nothing.
    std::optional<std::string> getValue(const std::string& rGroup, const std::string& rKey) const;

    // Replaces the value of Key in the group, or adds the key at the end of the group; false when
    // the file has no such group.
    bool setValue(const std::string& rGroup, const std::string& rKey, const std::string& rValue);

    std::string toString() const;

private:
    struct Line {
        std::string aText;
        std::string aGroup; // the group the line belongs to
        std::string aKey; // empty for group headers, comments and blank lines
        std::string aValue;
        bool bHeader = false;
    };

    void buildIndex();
    static std::string indexKey(const std::string& rGroup, const std::string& rKey);

    std::vector<Line> m_aLines;
    // Line of each key of the first group of each name: icon theme indexes hold hundreds of
    // groups, read key by key.
    std::unordered_map<std::string, std::size_t> m_aIndex;
    bool m_bFinalNewline = true;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <vona/Types.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com::kel::vona::config {

// The keys of a settings file as a tree. Paths are '/'-separated; a leading '/' and empty
// components are ignored, so "/Directories//Trash-Dir" and "Directories/Trash-Dir" agree.
//
// The file is text in UTF-8: "[Section/Sub]" opens the key of that path, "name = value" sets
// the value of the subkey name of the open key (lines before any header belong to the root),
// lines starting with '#' or ';' are comments. Blanks around names and values are dropped;
// in values, \\, \n, \r, \t and \s stand for a backslash, LF, CR, tab and blank (written so
// where needed); any other backslash is itself.
//
// A section's path has at most s_nMaxHeaderParts parts and s_nMaxHeaderBytes bytes: key
// paths are stored as whole names, so deeper ones would cost time and memory that grow with
// the square of their length.
class SettingsTree {
public:
    static constexpr std::size_t s_nMaxHeaderParts = 31;
    static constexpr std::size_t s_nMaxHeaderBytes = 4096;

    struct Node {
        std::map<String, std::unique_ptr<Node>> aChildren;
        std::optional<String> aValue;
    };

    static std::vector<String> splitPath(const String& rPath);
    // Whether a key of this name can be written to the file and read back as the same key.
    static bool isStorableName(const String& rName);
    // Whether a section of this path (UTF-8, '/'-separated) is within the bounds.
    static bool isStorableHeader(std::string_view aPath);

    Node& root() { return m_aRoot; }
    const Node& root() const { return m_aRoot; }
    // The node of the path, made with every missing node on the way.
    Node& create(const String& rPath);

    // Reads the keys of the text: 0, or the number of the first line whose section path is
    // deeper or longer than a section's may be (the tree is then left empty).
    std::size_t parse(const std::string& rText);
    std::string serialize() const;

private:
    void writeNode(const Node& rNode, const String& rPath, std::string& rOut) const;

    Node m_aRoot;
};

} // namespace com::kel::vona::config

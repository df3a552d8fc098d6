#pragma once

#include <vona/Types.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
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
class SettingsTree {
public:
    struct Node {
        std::map<String, std::unique_ptr<Node>> aChildren;
        std::optional<String> aValue;
    };

    static std::vector<String> splitPath(const String& rPath);
    // Whether a key of this name can be written to the file and read back as the same key.
    static bool isStorableName(const String& rName);

    Node& root() { return m_aRoot; }
    const Node& root() const { return m_aRoot; }
    // The node of the path, made with every missing node on the way.
    Node& create(const String& rPath);

    void parse(const std::string& rText);
    std::string serialize() const;

private:
    void writeNode(const Node& rNode, const String& rPath, std::string& rOut) const;

    Node m_aRoot;
};

} // namespace com::kel::vona::config

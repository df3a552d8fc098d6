#pragma once

#include <string>
#include <vector>

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

// Path arithmetic and whole-item file operations. Framework strings for the
// lexical operations; 8-bit paths (system encoding) for everything that
// touches the file system. Failures are system error numbers, 0 is success.
class file_helper {
public:
    file_helper() = delete;

    // Purely lexical: repeated "/" collapse, "." components go, ".." removes
    // the component before it (never above "/"; kept at the start of a
    // relative name), a trailing "/" goes ("/" stays "/"). A relative name
    // stays relative and one that reduces to nothing becomes "."; the empty
    // string stays empty.
    static vona::String normalizeFileName(const vona::String& rName);
    // Last component, trailing "/" ignored; "" for "/" and for "".
    static vona::String basename(const vona::String& rPath);
    // Everything before the last component: "/" for a top-level item, "."
    // for a plain name.
    static vona::String dirname(const vona::String& rPath);
    // Text after the last dot of the last component; "" when it has none.
    static vona::String getExtension(const vona::String& rPath);

    // Fills rNames with one name per entry, without "." and "..". On failure
    // the list is empty and the error number is returned, so that a failed
    // read can be told from an empty directory.
    static vona::Int32 readDirectory(const std::string& rDir, std::vector<std::string>& rNames);
    // True when anything, even a dangling link, exists at the path.
    static bool pathExists(const std::string& rPath);
    // Moves the item and creates missing parent directories of the
    // destination. Never replaces or merges into anything at the destination
    // (EEXIST); EXDEV across file systems, where the caller copies instead.
    static vona::Int32 movePath(const std::string& rDestination, const std::string& rSource);
    // Copies the item to the destination, creating missing parent
    // directories, never replacing anything there (EEXIST). With bRecursive a
    // directory is copied with everything in it (files, directories, links as
    // links, pipes, sockets and devices made anew, hard links kept), keeping
    // modes and modification times; without it a directory gives EISDIR.
    // What cannot be made fails the copy rather than being left out. The
    // item is assembled
    // under a temporary ".vona-tmp-" name and renamed into place at the end;
    // on failure everything made is removed. The source is never changed.
    static vona::Int32 copyPath(
        const std::string& rDestination, const std::string& rSource, bool bRecursive);
    // Removes a file, a link (never what it points to) or a whole tree,
    // walking by directory descriptors so that links met on the way are
    // removed, never followed. A last component "." or ".." and "/" itself
    // are refused with EINVAL.
    static vona::Int32 deletePath(const std::string& rPath);
    // The absolute, normalized path the link points to; a relative target is
    // taken relative to the link's own directory. "" when the path cannot be
    // read as a link.
    static std::string resolveLink(const std::string& rLinkPath);
};

} // namespace com::kel::vona::hierarchy

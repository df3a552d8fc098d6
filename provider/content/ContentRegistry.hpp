#pragma once

#include "content/SharedPath.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/Reference.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// A content with a reference of the holder's own: the plain pointer for calls
// into the content, the reference to keep it alive.
struct ContentEntry {
    DesktopContent* pContent = nullptr;
    Reference<ucb::XContent> xContent;
    bool is() const { return pContent != nullptr; }
};

// The process-wide map from a normalized path to the one live content for it.
// It holds plain pointers and no references: a lookup and the first reference
// are one step under the lock of the path's stripe, so a content whose count
// has reached zero (about to be destroyed) is never handed out; it counts as
// absent. The paths are spread over stripes, each with its own lock and table,
// so that threads entering different paths do not wait for one another.
//
// Made at load and deliberately never destroyed: contents that outlive the
// library's static destructors (held by a client at exit) still find it.
class ContentRegistry {
public:
    ContentRegistry() = delete;

    // Holds the registry for steps that must be one with respect to other
    // threads (a lookup and the making of what was missing, a creation on
    // disk and its entry): it takes every stripe's lock, in their order. The
    // locks are recursive and come before the timer clients' lock.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    static ContentEntry find(std::u16string_view aPath);
    // The live content registered for the path, else pMade, entered in the
    // place of whatever content of the path is about to go.
    static ContentEntry enterUnlessLive(
        const SharedPath& rPath, DesktopContent* pMade, Reference<ucb::XContent> xMade);
    // Enters pContent under the path, replacing any entry there.
    static void enter(const SharedPath& rPath, DesktopContent* pContent);
    // Removes the path's entry if it names pContent: a content made for the
    // same path after pContent's count reached zero keeps its entry.
    static void remove(const SharedPath& rPath, const DesktopContent* pContent);

    // Every live content below the folder path (not the folder itself), each
    // with a reference, in no particular order.
    static std::vector<ContentEntry> below(std::u16string_view aFolderPath);

    // Room for nMore contents beyond those registered: a folder about to make
    // many children sizes it once instead of step by step.
    static void reserve(std::size_t nMore);
    static std::size_t size();
    // Up to nCount of the registered paths, in no particular order.
    static std::vector<SharedPath> somePaths(std::size_t nCount);
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

// What a tree copy took from its source, entry by entry: the identity and
// state each entry had when it was read, so that a removal afterwards can
// take exactly what was copied and leave whatever is new or changed.
class CopyManifest {
public:
    struct Entry {
        dev_t nDevice = 0;
        ino_t nInode = 0;
        mode_t nMode = 0;
        off_t nSize = 0;
        nlink_t nLinks = 0;
        struct timespec aModified = {};
        struct timespec aChanged = {};
        std::map<std::string, std::unique_ptr<Entry>> aChildren;

        // Still the same entry in the same state. A directory only needs to
        // be the same one: its contents are judged one by one.
        bool matches(const struct stat& rNow) const;
        bool isDirectory() const { return S_ISDIR(nMode); }
    };

    // Recorded in the order a depth-first copy meets the entries: a file or
    // link with add, a directory with enter before its contents and leave
    // after them. The first entry recorded is the top.
    void add(const std::string& rName, const struct stat& rStat);
    void enter(const std::string& rName, const struct stat& rStat);
    void leave();

    const Entry* top() const { return m_pTop.get(); }

private:
    Entry* record(const std::string& rName, const struct stat& rStat);

    std::unique_ptr<Entry> m_pTop;
    std::vector<Entry*> m_aOpen;
};

} // namespace com::kel::vona::hierarchy::filehelper

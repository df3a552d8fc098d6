#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// Which directories the kernel watches for which contents: a folder for
// itself, or the folder holding a listened-to entry. One watch per directory,
// however many contents need it; it goes with the last of them. Not locked:
// the kernel source guards it.
class DesktopKernelWatches {
public:
    enum class Role { Folder, Entry };
    enum class Added { Watched, Known, Refused };
    struct Watch {
        std::string aDirectory;
        // The contents whose own directory it is (more than one when links lead there).
        std::vector<DesktopContent*> aFolders;
        // Listened-to contents that it holds; a set, since a watched folder's
        // children may all be listened to.
        std::unordered_set<DesktopContent*> aEntries;
    };

    // nBudget: how many directories may be watched at most.
    DesktopKernelWatches(int nDescriptor, std::size_t nBudget);

    // Watches rDirectory (a system path) for the content; Refused when the
    // budget or the kernel says no, with the kernel's error in rError.
    Added add(DesktopContent* pContent, Role eRole, const std::string& rDirectory, int& rError);
    bool knows(const DesktopContent* pContent) const { return m_aWatchOf.count(pContent) != 0; }
    // Ends the content's interest; the watch goes with its last member.
    void remove(DesktopContent* pContent);
    // The kernel has ended the watch itself.
    void dropWatch(int nWatch);

    const Watch* find(int nWatch) const;
    std::vector<int> watches() const;
    bool empty() const { return m_aWatches.empty(); }
    std::size_t budget() const { return m_nBudget; }

private:
    static void join(Watch& rWatch, DesktopContent* pContent, Role eRole);
    void forgetWatch(std::unordered_map<int, Watch>::iterator aWatch);

    int m_nDescriptor;
    std::size_t m_nBudget;
    std::unordered_map<int, Watch> m_aWatches;
    std::unordered_map<std::string, int> m_aWatchFor;
    std::unordered_map<const DesktopContent*, int> m_aWatchOf;
};

} // namespace com::kel::vona::hierarchy

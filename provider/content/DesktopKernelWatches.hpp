#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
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
    struct Member {
        DesktopContent* pContent;
        Role eRole;
    };
    enum class Added { Watched, Known, Refused };

    // nBudget: how many directories may be watched at most.
    DesktopKernelWatches(int nDescriptor, std::size_t nBudget);

    // Watches rDirectory (a system path) for the content; Refused when the
    // budget or the kernel says no, with the kernel's error in rError.
    Added add(DesktopContent* pContent, Role eRole, const std::string& rDirectory, int& rError);
    bool knows(const DesktopContent* pContent) const { return m_aWatchOf.count(pContent) != 0; }
    // Ends the content's interest; the watch goes with its last member.
    void remove(const DesktopContent* pContent);
    // The kernel has ended the watch itself.
    void dropWatch(int nWatch);

    const std::vector<Member>* membersOf(int nWatch) const;
    std::string directoryOf(int nWatch) const;
    std::vector<int> watches() const;
    bool empty() const { return m_aWatches.empty(); }
    std::size_t budget() const { return m_nBudget; }

private:
    struct Watch {
        std::string aDirectory;
        std::vector<Member> aMembers;
    };

    void forgetWatch(std::unordered_map<int, Watch>::iterator aWatch);

    int m_nDescriptor;
    std::size_t m_nBudget;
    std::unordered_map<int, Watch> m_aWatches;
    std::unordered_map<std::string, int> m_aWatchFor;
    std::unordered_map<const DesktopContent*, int> m_aWatchOf;
};

} // namespace com::kel::vona::hierarchy

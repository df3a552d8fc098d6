/*
 * Lets a test register on a folder, have it changed and wait for what the listener is told.
 * KernelSourceFixture::watch has the folder read its members, makes the children known to a
 * FolderPicture and then registers it on the folder. Events become text lines and updates of a
 * child map, both under one mutex, and each noted line wakes the waiting test. The free functions
 * supply the load from a second process and count the inotify watches, which shows whether the
 * kernel source is in use.
 */
#pragma once

// The kernel notification suites: a provider loaded as clients load it (the
// real connector and settings), a recorder that keeps a listener's picture
// of a folder the way a watching client does, and another process that
// changes the folder.

#include "content/DesktopContent.hpp"
#include "support/TempTree.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/WeakObject.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace com::kel::vona::test {

using namespace std::chrono_literals;

// What a folder's listener learns, as lines ("inserted URL", "deleted URL",
// "renamed OLD -> NEW", "changed URL NAME"), and its picture of the folder:
// the names of the children it was told about. Like a watching client, it
// listens to every child it is told about as well.
class FolderPicture : public WeakObject,
                      public ucb::XContentEventListener,
                      public beans::XPropertiesChangeListener {
public:
    // The event listener base is reached through both listener interfaces, so the cast has to name
    // one path to it; a direct cast would be ambiguous. Types not offered here fall through to
    // WeakObject.
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
            static_cast<beans::XPropertiesChangeListener*>(this),
            static_cast<lang::XEventListener*>(static_cast<ucb::XContentEventListener*>(this)));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    void disposing(const lang::EventObject&) override { }

    // Registers before taking the mutex, so no call into a content is made while holding a lock
    // that the event callbacks need. The content must support XPropertyTaskProcessor, as the query
    // result is used unchecked. The empty name list asks for every property.
    void listenTo(const Reference<ucb::XContent>& xContent)
    {
        xContent->addContentEventListener(this);
        Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
        xProperties->addPropertiesChangeListener({}, this);
        std::lock_guard aLock(m_aMutex);
        // Each call adds an entry, even for a content already listed, so stop unregisters as often
        // as this registered.
        m_aListenedTo.push_back(xContent);
    }
    // A child known before the listening started.
    void know(const Reference<ucb::XContent>& xChild)
    {
        {
            // The inner block releases the mutex before listenTo locks it again; std::mutex isn't
            // recursive.
            std::lock_guard aLock(m_aMutex);
            m_aChildren[xChild.get()] = { xChild, nameOf(urlOf(xChild)) };
        }
        listenTo(xChild);
    }
    // Takes the list out under the lock but unregisters without it, so an event being delivered
    // meanwhile can still get the mutex. A second call finds the list empty and does nothing.
    void stop()
    {
        std::vector<Reference<ucb::XContent>> aListenedTo;
        {
            std::lock_guard aLock(m_aMutex);
            aListenedTo.swap(m_aListenedTo);
            m_aChildren.clear();
        }
        for (const auto& xContent : aListenedTo) {
            xContent->removeContentEventListener(this);
            Reference<ucb::XPropertyTaskProcessor>(xContent, Query)
                ->removePropertiesChangeListener({}, this);
        }
    }

    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        // For a rename these two differ: the content already has its new URL, while the event's Id
        // still carries the old one.
        const std::string aContent = urlOf(rEvent.Content);
        const std::string aId = rEvent.Id.is() ? toUtf8(rEvent.Id->getContentIdentifier()) : "";
        switch (rEvent.Action) {
        // The child enters the map before the line is noted, so a test woken by the line already
        // finds the name in the picture. The braces end the lock before listenTo and note take it
        // again.
        case ucb::ContentAction::INSERTED: {
            std::lock_guard aLock(m_aMutex);
            m_aChildren[rEvent.Content.get()] = { rEvent.Content, nameOf(aContent) };
        }
            listenTo(rEvent.Content);
            note("inserted " + aContent);
            break;
        case ucb::ContentAction::REMOVED: {
            std::lock_guard aLock(m_aMutex);
            m_aChildren.erase(rEvent.Content.get());
        }
            note("removed");
            break;
        // Leaves the map alone: only REMOVED takes a child out of the picture.
        case ucb::ContentAction::DELETED:
            note("deleted " + aId);
            break;
        case ucb::ContentAction::EXCHANGED:
            // The map is keyed by the content object, so a rename keeps the entry and changes just
            // its name. An exchange with equal URLs leaves no line, and a child not in the map is
            // noted but not added.
            if (aId != aContent) {
                {
                    std::lock_guard aLock(m_aMutex);
                    auto aChild = m_aChildren.find(rEvent.Content.get());
                    if (aChild != m_aChildren.end())
                        aChild->second.aName = nameOf(aContent);
                }
                note("renamed " + aId + " -> " + aContent);
            }
            break;
        default:
            break;
        }
    }
    void propertiesChange(const Sequence<beans::PropertyChangeEvent>& rEvents) override
    {
        for (const auto& rEvent : rEvents)
            note("changed " + urlOf(Reference<ucb::XContent>(rEvent.Source, Query)) + " "
                + toUtf8(rEvent.PropertyName));
    }

    // Waits until a line that the condition accepts has come.
    bool waitFor(
        const std::function<bool(const std::string&)>& rAccept, std::chrono::milliseconds aPatience)
    {
        std::unique_lock aLock(m_aMutex);
        // The condition is tested before sleeping and over all lines so far, so one that came
        // before the call counts too. rAccept runs with the mutex held and must not call a member
        // that locks it.
        return m_aChanged.wait_for(aLock, aPatience,
            [&] { return std::any_of(m_aLines.begin(), m_aLines.end(), rAccept); });
    }
    bool waitForLine(const std::string& rLine, std::chrono::milliseconds aPatience)
    {
        return waitFor([&](const std::string& rSeen) { return rSeen == rLine; }, aPatience);
    }
    // Waits until the picture holds exactly these names.
    bool waitForPicture(const std::set<std::string>& rNames, std::chrono::milliseconds aPatience)
    {
        std::unique_lock aLock(m_aMutex);
        // Returns at the first check that matches, even if more events are on their way, and false
        // when the time runs out. Map changes must be followed by note, since only note wakes this
        // wait.
        return m_aChanged.wait_for(aLock, aPatience, [&] { return pictureLocked() == rNames; });
    }
    std::set<std::string> picture()
    {
        std::lock_guard aLock(m_aMutex);
        return pictureLocked();
    }
    std::string lines()
    {
        std::lock_guard aLock(m_aMutex);
        std::string aText;
        for (const auto& rLine : m_aLines)
            aText += rLine + "\n";
        return aText;
    }

private:
    // The name is stored instead of being asked from the content, so the picture changes only
    // through events.
    struct Child {
        Reference<ucb::XContent> xContent;
        std::string aName;
    };

    static std::string urlOf(const Reference<ucb::XContent>& xContent)
    {
        Reference<ucb::XContentIdentifier> xId
            = xContent.is() ? xContent->getIdentifier() : nullptr;
        return xId.is() ? toUtf8(xId->getContentIdentifier()) : std::string();
    }
    static std::string nameOf(const std::string& rUrl) { return rUrl.substr(rUrl.rfind('/') + 1); }

    void note(const std::string& rLine)
    {
        std::lock_guard aLock(m_aMutex);
        m_aLines.push_back(rLine);
        m_aChanged.notify_all();
    }
    // The caller must hold m_aMutex. Two children with the same name show up once, as the result
    // is a set.
    std::set<std::string> pictureLocked() const
    {
        std::set<std::string> aNames;
        for (const auto& rChild : m_aChildren)
            aNames.insert(rChild.second.aName);
        return aNames;
    }

    std::mutex m_aMutex;
    std::condition_variable m_aChanged;
    std::vector<std::string> m_aLines;
    // The raw pointer is a sound key because the Child beside it holds a reference, so the address
    // can't be reused while the entry exists.
    std::map<ucb::XContent*, Child> m_aChildren;
    std::vector<Reference<ucb::XContent>> m_aListenedTo;
};

class KernelSourceFixture : public ::testing::Test {
protected:
    KernelSourceFixture()
    {
        m_xProvider = Reference<ucb::XContentProvider>(
            m_xServices->createInstance(u"com.kel.vona.hierarchy.Desktop"), Query);
        m_xIds = Reference<ucb::XContentIdentifierFactory>(m_xProvider, Query);
    }
    ~KernelSourceFixture() override
    {
        // Unregisters every picture while the provider and the contents are still there.
        for (const auto& xPicture : m_aPictures)
            xPicture->stop();
    }

    Reference<ucb::XContent> content(const std::string& rPath)
    {
        return m_xProvider->queryContent(
            m_xIds->createContentIdentifier(u"file://" + fromUtf8(rPath)));
    }

    // A folder that knows its children, with a picture listening to it and them.
    Reference<FolderPicture> watch(const std::string& rFolder)
    {
        Reference<ucb::XContent> xFolder = content(rFolder);
        hierarchy::DesktopContent::ContentEntry aFolder
            = hierarchy::DesktopContent::findDesktopContent(fromUtf8(rFolder));
        // Reading the members first gives the folder a state to compare later changes with. Tests
        // must leave the folder alone until watch returns, or a change could be reported before
        // the picture listens.
        aFolder.pContent->updateMembers();
        Reference<FolderPicture> xPicture(new FolderPicture);
        for (const auto& rEntry : std::filesystem::directory_iterator(rFolder))
            xPicture->know(content(rEntry.path().string()));
        xPicture->listenTo(xFolder);
        m_aPictures.push_back(xPicture);
        return xPicture;
    }

    static std::set<std::string> namesIn(const std::string& rFolder)
    {
        std::set<std::string> aNames;
        for (const auto& rEntry : std::filesystem::directory_iterator(rFolder))
            aNames.insert(rEntry.path().filename().string());
        return aNames;
    }

    // Declared first and so destroyed last: the directory outlives the provider and the pictures.
    TempTree m_aTree;
    Reference<lang::XMultiServiceFactory> m_xServices = createServiceManager(VONA_TEST_REGISTRY);
    Reference<ucb::XContentProvider> m_xProvider;
    Reference<ucb::XContentIdentifierFactory> m_xIds;
    std::vector<Reference<FolderPicture>> m_aPictures;
};

// Another process makes nOperations changes in the folder (creates, appends,
// renames, removes) and ends; true when it did them all.
inline bool changeFromAnotherProcess(const std::string& rFolder, int nOperations)
{
    // Everything the child needs is made before the fork: it only calls the system.
    std::vector<std::string> aNames, aRenamed;
    // A round makes at least two changes, so nOperations / 2 + 1 names are enough. Four rounds
    // make 4 + 2 + 3 + 2 = 11.
    for (int n = 0; n <= nOperations / 2; ++n) {
        aNames.push_back(rFolder + "/f" + std::to_string(n));
        aRenamed.push_back(rFolder + "/g" + std::to_string(n));
    }
    // The child has only the forking thread; a lock held by another thread, such as the
    // allocator's, would never be released in it.
    const pid_t nChild = ::fork();
    if (nChild == 0) {
        int nDone = 0;
        // Of four full rounds, three files remain: f1, g2 and f3, while g0 is removed again.
        for (std::size_t n = 0; nDone < nOperations; ++n) {
            const char* pName = aNames[n].c_str();
            // O_EXCL makes an existing name a failure, so the folder must not already hold these
            // files.
            const int nFile = ::open(pName, O_WRONLY | O_CREAT | O_EXCL, 0644);
            // _exit skips the exit handlers and the stdio buffers copied from the parent, which
            // must take effect only there.
            if (nFile < 0 || ::close(nFile) != 0)
                ::_exit(1);
            ++nDone;
            const int nAppend = ::open(pName, O_WRONLY | O_APPEND);
            if (nAppend < 0 || ::write(nAppend, "data\n", 5) != 5 || ::close(nAppend) != 0)
                ::_exit(1);
            ++nDone;
            // Every other file is renamed, every fourth one then removed.
            if (n % 2 == 0 && nDone < nOperations) {
                if (::rename(pName, aRenamed[n].c_str()) != 0)
                    ::_exit(1);
                ++nDone;
                if (n % 4 == 0 && nDone < nOperations) {
                    if (::unlink(aRenamed[n].c_str()) != 0)
                        ::_exit(1);
                    ++nDone;
                }
            }
        }
        ::_exit(0);
    }
    int nStatus = 0;
    // Waits only after a successful fork, and reads the status only once waitpid has filled it. A
    // child killed by a signal counts as failed.
    return nChild > 0 && ::waitpid(nChild, &nStatus, 0) == nChild && WIFEXITED(nStatus)
        && WEXITSTATUS(nStatus) == 0;
}

// How many directories this process has kernel watches on: the watches of
// its inotify descriptors, as the kernel lists them.
inline int kernelWatches()
{
    int nWatches = 0;
    for (const auto& rFd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code aError;
        // A descriptor may be gone by the time its link is read; the error code overload then
        // gives an empty path, which is skipped instead of throwing.
        if (std::filesystem::read_symlink(rFd.path(), aError).string() != "anon_inode:inotify")
            continue;
        std::ifstream aInfo("/proc/self/fdinfo/" + rFd.path().filename().string());
        // Each watch has its own line starting with "inotify wd:", so the comparison adds 1 for it
        // and 0 for other lines.
        for (std::string aLine; std::getline(aInfo, aLine);)
            nWatches += aLine.rfind("inotify wd:", 0) == 0;
    }
    return nWatches;
}

} // namespace com::kel::vona::test

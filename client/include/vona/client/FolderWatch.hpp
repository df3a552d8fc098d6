#pragma once

/// @file
/// Following what happens in one folder.

#include <functional>
#include <memory>

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/client/Desktop.hpp>

namespace com::kel::vona::client {

/// One thing that happened in a watched folder.
struct FolderChange {
    enum class Kind {
        INSERTED, ///< Content is a new child
        REMOVED, ///< Content is a child that left the folder (deleted, or moved away)
        RENAMED, ///< Content is a child under its new name; OldIdentifier was its identifier
        CHANGED, ///< Content is a child whose Properties changed (DateModified, Title, ...)
        FOLDER_DELETED, ///< Content is the watched folder itself, which is gone
    };
    Kind What = Kind::INSERTED;
    Reference<ucb::XContent> Content;
    /// RENAMED: the identifier before the rename.
    String OldIdentifier;
    /// CHANGED: the properties that changed, with their old and new values.
    Sequence<beans::PropertyChangeEvent> Properties;
};

using FolderChangeFunction = std::function<void(const FolderChange&)>;

/// Listens to a folder and to each of its children, and hands what happens to one function:
/// children inserted and removed, renamed within the folder, their properties changed, the
/// folder deleted. The children present when the watch begins are not reported.
///
/// Events come as the provider sends them: only when change notification is on (see
/// enableChangeNotification), from the change notifier's threads, or from the thread of a
/// task that made the change; two threads may call it at once.
///
/// Once the destructor has returned, the function is not called again and no call is under
/// way on another thread (the destructor waits for them); it may also be run from within the
/// function, which then returns to a watch that has ended.
class FolderWatch {
public:
    /// Opens the folder (to learn its children) and starts listening.
    FolderWatch(const Desktop& rDesktop, const Reference<ucb::XContent>& xFolder,
        FolderChangeFunction fChange);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    struct State;

private:
    std::shared_ptr<State> m_pState;
};

} // namespace com::kel::vona::client

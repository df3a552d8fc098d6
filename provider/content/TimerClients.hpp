#pragma once

#include <vona/Reference.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace com::kel::vona::hierarchy {

class DesktopChangeNotifier;
class DesktopContent;

// The contents that the change notifier polls, in the order of registration,
// and the notifier's worker while any is registered. The list holds plain
// pointers and no references. The polling interval comes from the process
// environment, read once, at the first registration.
//
// Made at load and never destroyed, like the content registry: a client may
// still go at exit. Its lock comes after the registry's: folders register
// while they are made under it.
class TimerClients {
public:
    TimerClients() = delete;

    // Registers the content unless polling is off; the first client starts
    // the worker, which runs pWorker.
    static void add(DesktopContent* pContent, void (*pWorker)(void*));
    // Unregisters the content; the last one marks the worker to stop.
    static void remove(DesktopContent* pContent);
    // The next client after the key, with a reference, or empty at the end of
    // the list; the key moves on. Clients whose count has reached zero are
    // about to unregister and are skipped.
    static Reference<DesktopContent> next(std::uint64_t& rAfterKey);

    // Polling on, or nothing while the interval has not been read.
    static std::optional<bool> pollingIsOn();
    // The worker that runs now, if any.
    static std::shared_ptr<DesktopChangeNotifier> notifier();
    static std::size_t size();
    // The clients in the order of registration, as the list holds them.
    static std::vector<DesktopContent*> clients();
};

} // namespace com::kel::vona::hierarchy

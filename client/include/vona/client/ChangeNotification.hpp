#pragma once

/// @file
/// Turning on the provider's change events for the whole process.

#include <chrono>

namespace com::kel::vona::client {

/// Turns change notification on for this process: the kernel tells the provider of changes
/// in the folders and files that someone lists or listens to within milliseconds, and a
/// polling pass every aPollingInterval catches what the kernel cannot tell (other file
/// systems, a full event queue, the watch limit). After it, content and property change
/// events reach the listeners on contents.
///
/// Call it once, before the first Desktop is made and before other threads start: the
/// provider reads the setting when it starts, as the process environment variable
/// VONA_CHANGENOTIFIER_UPDATEINTERVAL, which this sets. A process that never calls it gets
/// no polling and no kernel notification unless that variable is set. Kernel notification
/// stays off where the user turned it off (VONA_NOTIFY_KERNEL=0, Notify-Kernel=false in the
/// settings); polling still runs then.
///
/// Throws ClientError for an interval that is not a positive, finite number of seconds, and
/// when a Desktop was made already (the setting would have no effect).
void enableChangeNotification(std::chrono::duration<double> aPollingInterval);

} // namespace com::kel::vona::client

#pragma once

namespace com::kel::vona::client {

// Records that a Desktop is bringing the provider up, which reads its change notification
// setting once.
void noteProviderStarting();

} // namespace com::kel::vona::client

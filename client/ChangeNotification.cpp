/*
 * Hands the polling interval to the provider through an environment variable. Making a Desktop
 * sets a process-wide flag first, and from then on a request to turn polling on is refused.
 */
#include <vona/client/ChangeNotification.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <vona/client/ClientError.hpp>

#include "ProviderStart.hpp"

namespace com::kel::vona::client {

namespace {

std::atomic<bool> s_bProviderStarted { false };

constexpr char INTERVAL_VARIABLE[] = "VONA_CHANGENOTIFIER_UPDATEINTERVAL";
// Past this the interval would not fit the notifier's seconds.
constexpr double MAX_SECONDS = 2147483647.0;

} // namespace

void noteProviderStarting() { s_bProviderStarted = true; }

void enableChangeNotification(std::chrono::duration<double> aPollingInterval)
{
    // NaN would pass both range comparisons below, so isfinite has to catch it.
    const double fSeconds = aPollingInterval.count();
    // Microseconds are the finest interval that the notifier reads.
    if (!std::isfinite(fSeconds) || fSeconds < 1e-6 || fSeconds > MAX_SECONDS)
        throw ClientError("change notification",
            "the polling interval must be a positive number of seconds, not "
                + std::to_string(fSeconds));
    if (s_bProviderStarted)
        throw ClientError("change notification",
            "must be turned on before the first Desktop is made (the provider reads it when it "
            "starts)");
    char aValue[32];
    // Six decimals keep the smallest accepted interval: 1e-6 becomes 0.000001, not zero.
    std::snprintf(aValue, sizeof aValue, "%.6f", fSeconds);
    setenv(INTERVAL_VARIABLE, aValue, 1);
}

} // namespace com::kel::vona::client

// watch: content and property change events as they happen.
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "EventPrinter.hpp"
#include "Text.hpp"
#include "WatchedChildren.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

volatile std::sig_atomic_t g_bInterrupted = 0;

void onInterrupt(int) { g_bInterrupted = 1; }

} // namespace

int runWatch(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "watch TARGET... [--for SECONDS]");
    // No --for: until interrupted; --for 0: what the next look finds, then stop.
    long nSeconds = rArguments.has("--for") ? rArguments.number("--for", 0) : -1;
    Reference<EventPrinter> xPrinter(new EventPrinter(rSession.output()));
    Reference<ucb::XContentEventListener> xContentListener(xPrinter.get());
    Reference<beans::XPropertiesChangeListener> xPropertyListener(xPrinter.get());
    Reference<WatchedChildren> xChildren(new WatchedChildren(xContentListener, xPropertyListener));
    Reference<ucb::XContentEventListener> xChildListener(xChildren.get());

    std::vector<Reference<ucb::XContent>> aWatched;
    std::vector<std::pair<Reference<ucb::XContent>, std::string>> aFolders;
    for (const std::string& rArgument : rArguments.positional()) {
        Target aTarget = rSession.target(rArgument);
        auto xContent = rSession.require(aTarget);
        // Opening a folder makes it know its children, so that it can tell
        // which come and go; its starting state is not news, so the
        // listeners come after. Its children are watched for their own
        // changes; a new one is printed before listeners go on it. A target
        // that is also a child of another gets the printer's listeners once,
        // so that each of its changes is printed once.
        const bool bFolder = readEntry(rSession, xContent).bFolder;
        if (bFolder)
            forEachChild(rSession, xContent, 0, aTarget.aShown,
                [&](const Reference<ucb::XContent>& xChild) { xChildren->add(xChild); });
        xChildren->add(xContent);
        if (bFolder) {
            xContent->addContentEventListener(xChildListener);
            aFolders.emplace_back(xContent, aTarget.aShown);
        }
        aWatched.push_back(xContent);
        // Tells a script from when on changes are seen.
        if (rSession.output().json())
            rSession.output().record(
                JsonRecord("watching").raw("url", jsonString(shownUrl(aTarget.aURL))));
    }
    rSession.output().flush();

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // Events arrive on the change notifier's thread; this one only waits.
    for (long nTicks = 0; !g_bInterrupted && (nSeconds < 0 || nTicks < nSeconds * 10); ++nTicks)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One last look: a folder opened again compares itself with the disk and
    // reports what changed meanwhile.
    if (nSeconds == 0) {
        for (const auto& [xFolder, aShown] : aFolders)
            forEachChild(rSession, xFolder, 0, aShown, [](const auto&) {});
    }

    for (const auto& xContent : aWatched)
        xContent->removeContentEventListener(xChildListener);
    xChildren->clear();
    return 0;
}

} // namespace vdesk

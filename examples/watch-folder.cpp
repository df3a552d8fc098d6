// watch-folder DIR SECONDS: prints what happens in DIR for SECONDS seconds, as it happens.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <vona/Strings.hpp>
#include <vona/client/Client.hpp>

using namespace com::kel::vona;
using Kind = client::FolderChange::Kind;

// Called on the provider's threads, possibly two at once: one printf a line.
void print(const client::FolderChange& rChange)
{
    static const char* const aWords[] = { "inserted", "removed", "renamed", "changed", "deleted" };
    std::string aLine
        = aWords[int(rChange.What)] + (" " + client::Desktop::pathOf(rChange.Content));
    if (rChange.What == Kind::RENAMED)
        aLine += " (was " + client::Desktop::pathOf(rChange.OldIdentifier) + ")";
    for (const beans::PropertyChangeEvent& rEvent : rChange.Properties)
        aLine += " " + toUtf8(rEvent.PropertyName);
    std::printf("%s\n", aLine.c_str());
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: watch-folder DIR SECONDS\n");
        return 2;
    }
    try {
        // Before the provider starts: kernel notification, and a poll every 2 s as the net.
        client::enableChangeNotification(std::chrono::seconds(2));
        client::Desktop aDesktop;
        client::FolderWatch aWatch(aDesktop, aDesktop.content(argv[1]), print);
        std::printf("watching %s\n", argv[1]);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    } catch (const client::ClientError& rError) {
        std::fprintf(stderr, "watch-folder: %s\n", rError.what());
        return 1;
    }
    return 0;
}

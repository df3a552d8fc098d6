// cat and put: file data through streams.
#include <sys/stat.h>
#include <unistd.h>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "NewContent.hpp"
#include "Streams.hpp"

namespace vdesk {

using namespace com::kel::vona;

int runCat(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, false, "cat TARGET");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xContent = rSession.require(aTarget);
    struct stat aStatus { };
    std::uint64_t nSize
        = stat(aTarget.aShown.c_str(), &aStatus) == 0 ? std::uint64_t(aStatus.st_size) : 0;
    rSession.output().flush();
    Reference<io::XOutputStream> xOut(
        new DescriptorOutputStream(STDOUT_FILENO, std::make_unique<Progress>("reading", nSize)));
    ucb::OpenCommandArgument aArgument;
    aArgument.Sink = Reference<lang::XInterface>(xOut, Query);
    auto eStatus = rSession.execute(xContent, "open", Any(aArgument), "open", aTarget.aShown);
    // The data owns standard output: no status line follows it, not even with --json.
    return eStatus == ucb::ContentTaskStatus::DONE ? 0 : EXIT_NOT_DONE;
}

int runPut(Session& rSession, const Arguments& rArguments)
{
    if (rArguments.positional().empty() || rArguments.positional().size() > 2)
        rArguments.expect(1, false, "put TARGET [FILE | -]");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    std::string aSource = rArguments.positional().size() == 2 ? rArguments.positional()[1] : "-";
    Reference<io::XInputStream> xIn(new DescriptorInputStream(aSource));
    Any aData(xIn);
    auto xContent = rSession.content(aTarget);
    auto eStatus = xContent.is()
        ? rSession.execute(xContent, "insert", aData, "write", aTarget.aShown)
        : createThroughFolder(rSession, aTarget, NEW_FILE, aData);
    return finish(rSession, eStatus);
}

} // namespace vdesk

// cat and put: file data through streams.
#include <unistd.h>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "NewContent.hpp"
#include "Streams.hpp"
#include "Text.hpp"
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// The file that TARGET names, through links (as cat and cp go).
Reference<ucb::XContent> requireFile(Session& rSession, Target& rTarget, Entry& rEntry)
{
    std::string aNamed = rTarget.aShown;
    auto xContent = followLinks(rSession, rTarget, rSession.require(rTarget));
    rEntry = readEntry(rSession, xContent);
    if (rEntry.bFolder)
        throw Failure(EXIT_NOT_DONE, aNamed + ": is a folder");
    return xContent;
}

// One file's bytes to standard output; false when they did not all come.
bool catOne(Session& rSession, const std::string& rArgument)
{
    Target aTarget = rSession.target(rArgument);
    Entry aEntry;
    auto xContent = requireFile(rSession, aTarget, aEntry);
    rSession.output().flush();
    Reference<DescriptorOutputStream> xOut(new DescriptorOutputStream(STDOUT_FILENO,
        std::make_unique<Progress>("reading", std::uint64_t(aEntry.nSize.value_or(0)))));
    ucb::OpenCommandArgument aArgument;
    aArgument.Sink = Reference<lang::XInterface>(static_cast<io::XOutputStream*>(xOut.get()));
    rSession.silenceWhile([pOut = xOut.get()] { return pOut->writeError() != 0; });
    ucb::ContentTaskStatus eStatus = ucb::ContentTaskStatus::ABORTED;
    try {
        eStatus = rSession.execute(xContent, "open", Any(aArgument), "read", aTarget.aShown);
    } catch (const io::IOException&) {
        if (!xOut->writeError())
            throw;
    }
    // The output's own failure is named as such, not as one of the input.
    if (int nError = xOut->writeError())
        throw Failure(EXIT_NOT_DONE, "standard output: " + vona::systemErrorText(nError));
    return eStatus == ucb::ContentTaskStatus::DONE;
}

} // namespace

// The files one after the other, as cat does; one that cannot be read is
// named and the next follows.
int runCat(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "cat TARGET...");
    const bool bDone = eachTarget(rSession, rArguments.positional(),
        [&](const std::string& rArgument) { return catOne(rSession, rArgument); });
    // The data owns standard output: no status line follows it, not even with --json.
    return bDone ? 0 : EXIT_NOT_DONE;
}

int runPut(Session& rSession, const Arguments& rArguments)
{
    if (rArguments.positional().empty() || rArguments.positional().size() > 2)
        rArguments.expect(1, false, "put TARGET [FILE | -]");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    std::string aSource = rArguments.positional().size() == 2 ? rArguments.positional()[1] : "-";
    auto xContent = aTarget.bFolder ? rSession.require(aTarget) : rSession.content(aTarget);
    if (xContent.is()) {
        // Into a folder under the file's own name, as cp FILE FOLDER does.
        Target aNamed = aTarget;
        xContent = followLinks(rSession, aTarget, xContent);
        if (readEntry(rSession, xContent).bFolder) {
            if (aSource == "-")
                throw Failure(EXIT_NOT_DONE, aNamed.aShown + ": is a folder");
            aTarget = rSession.pathTarget(
                joinPath(aTarget.aPath, fromLocal(basenameOf(normalizePath(aSource)))));
            Entry aEntry;
            xContent = rSession.content(aTarget);
            if (xContent.is())
                xContent = requireFile(rSession, aTarget, aEntry);
        }
    }
    Reference<io::XInputStream> xIn(new DescriptorInputStream(aSource));
    Any aData(xIn);
    auto eStatus = xContent.is()
        ? rSession.execute(xContent, "insert", aData, "write", aTarget.aShown)
        : createThroughFolder(rSession, aTarget, NEW_FILE, aData);
    return finish(rSession, eStatus);
}

} // namespace vdesk

// du, touch and ln: what the provider has no command for, done on the file system itself.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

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

// What du adds up for one target. nftw calls a plain function: one walk at
// a time, on this thread, fills this.
struct Usage {
    Int64 nApparent = 0;
    Int64 nDisk = 0;
    std::set<std::pair<dev_t, ino_t>> aLinked; // files of several names, counted once
    std::vector<std::string> aUnread;
};
thread_local Usage* t_pUsage = nullptr;

int addUp(const char* pPath, const struct stat* pStatus, int nKind, struct FTW*)
{
    if (nKind == FTW_DNR || nKind == FTW_NS) {
        t_pUsage->aUnread.push_back(SystemError(errno ? errno : EACCES, "read", pPath).text());
        if (nKind == FTW_NS)
            return 0;
    }
    if (pStatus->st_nlink > 1 && !S_ISDIR(pStatus->st_mode)
        && !t_pUsage->aLinked.emplace(pStatus->st_dev, pStatus->st_ino).second)
        return 0;
    t_pUsage->nApparent += pStatus->st_size;
    t_pUsage->nDisk += Int64(pStatus->st_blocks) * 512;
    return 0;
}

// The usage of one target, without following links (as du): false when a
// part of it could not be read.
bool printUsage(Session& rSession, const std::string& rArgument, bool bHuman, bool bApparent)
{
    Target aTarget = rSession.target(rArgument);
    rSession.require(aTarget);
    Usage aUsage;
    t_pUsage = &aUsage;
    // A link named with a trailing slash is its folder, as the system reads the path.
    const std::string aPath = toLocal(aTarget.aPath) + (aTarget.bFolder ? "/" : "");
    const int nResult = ::nftw(aPath.c_str(), addUp, 32, FTW_PHYS);
    t_pUsage = nullptr;
    if (nResult != 0)
        throw Failure(EXIT_NOT_DONE, SystemError::fromErrno("read", aPath).text());
    for (const std::string& rUnread : aUsage.aUnread)
        rSession.output().error(rUnread);
    Output& rOutput = rSession.output();
    if (rOutput.json()) {
        rOutput.record(JsonRecord("usage")
                           .url("url", aTarget.aURL)
                           .number("size", aUsage.nApparent)
                           .number("disk", aUsage.nDisk));
    } else {
        const Int64 nShown = bApparent ? aUsage.nApparent : aUsage.nDisk;
        rOutput.line(
            (bHuman ? humanSize(nShown) : std::to_string(nShown)) + "\t" + shownName(rArgument));
    }
    return aUsage.aUnread.empty();
}

// touch: an empty file made through its folder, or the times of one that
// exists set to now (through links, as touch does).
bool touchOne(Session& rSession, const std::string& rArgument)
{
    Target aTarget = rSession.target(rArgument);
    if (aTarget.bFolder)
        rSession.require(aTarget);
    if (!rSession.content(aTarget).is()) {
        // A new file's insert takes its data from a stream: one that is empty.
        Reference<io::XInputStream> xNothing(new DescriptorInputStream("/dev/null"));
        return createThroughFolder(rSession, aTarget, NEW_FILE, Any(xNothing))
            == ucb::ContentTaskStatus::DONE;
    }
    const std::string aPath = toLocal(aTarget.aPath);
    if (::utimensat(AT_FDCWD, aPath.c_str(), nullptr, 0) != 0)
        throw Failure(EXIT_NOT_DONE, SystemError::fromErrno("touch", aPath).text());
    return true;
}

} // namespace

int runUsage(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "du [-h] [--apparent-size] TARGET...");
    const bool bDone
        = eachTarget(rSession, rArguments.positional(), [&](const std::string& rArgument) {
              return printUsage(
                  rSession, rArgument, rArguments.has("-h"), rArguments.has("--apparent-size"));
          });
    return rSession.endOfReading(
        finish(rSession, bDone ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED));
}

int runTouch(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "touch TARGET...");
    const bool bDone = eachTarget(rSession, rArguments.positional(),
        [&](const std::string& rArgument) { return touchOne(rSession, rArgument); });
    return finish(rSession, bDone ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED);
}

// ln [-s] TARGET LINK: the provider makes files and folders only, so the link
// is made here; the folder sees it arrive. LINK may be a folder to make the
// link in, under TARGET's name; an existing item is never replaced.
int runLink(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, false, "ln [-s] TARGET LINK");
    const std::string& rTarget = rArguments.positional()[0];
    if (rTarget.empty())
        throw Failure(EXIT_NOT_DONE, "the target of a link cannot be empty");
    Target aLink = rSession.target(rArguments.positional()[1]);
    if (auto xExisting = rSession.content(aLink); xExisting.is()) {
        if (!rSession.isFolder(xExisting))
            throw Failure(EXIT_NOT_DONE, aLink.aShown + ": already exists");
        aLink = rSession.pathTarget(
            joinPath(aLink.aPath, fromLocal(basenameOf(normalizePath(rTarget)))));
        if (rSession.content(aLink).is())
            throw Failure(EXIT_NOT_DONE, aLink.aShown + ": already exists");
    } else if (aLink.bFolder) {
        throw Failure(EXIT_NOT_DONE, aLink.aShown + ": no such folder");
    }
    const std::string aLinkPath = toLocal(aLink.aPath);
    if (rArguments.has("-s")) {
        // Stored as written: a relative target is taken from the link's folder.
        const std::string aStored
            = Session::isUri(rTarget) ? toLocal(rSession.target(rTarget).aPath) : rTarget;
        if (::symlink(aStored.c_str(), aLinkPath.c_str()) != 0)
            throw Failure(EXIT_NOT_DONE, SystemError::fromErrno("make the link", aLinkPath).text());
    } else {
        Target aSource = rSession.target(rTarget);
        rSession.require(aSource);
        const std::string aSourcePath = toLocal(aSource.aPath);
        if (::link(aSourcePath.c_str(), aLinkPath.c_str()) != 0)
            throw Failure(EXIT_NOT_DONE,
                SystemError::fromErrno("make the link", aLinkPath)
                    .withSecondPath("to", aSourcePath)
                    .text());
    }
    return finish(rSession, ucb::ContentTaskStatus::DONE);
}

} // namespace vdesk

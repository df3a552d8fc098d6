// tree and ls: listings through the "open" command.
#include <algorithm>
#include <cstring>
#include <deque>
#include <tuple>
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr Int32 OPEN_ALL = 0;
constexpr Int32 OPEN_FOLDERS = 1;
constexpr Int32 OPEN_DOCUMENTS = 3;

// Prints the children of a folder and, while depth is left, theirs. Returns
// false when a listing was aborted.
bool printTree(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const std::string& rShown, int nLevel, int nDepth)
{
    bool bComplete = true;
    auto eStatus = forEachChild(
        rSession, xFolder, OPEN_ALL, rShown, [&](const Reference<ucb::XContent>& xChild) {
            Entry aEntry = readEntry(rSession, xChild);
            if (rSession.output().json()) {
                printEntry(rSession.output(), aEntry, ListStyle { true }, nLevel);
            } else {
                rSession.output().line(std::string(std::size_t(nLevel) * 2, ' ')
                    + shownName(toLocal(aEntry.aTitle)) + "  " + shownUrl(aEntry.aURL));
            }
            if (aEntry.bFolder && nLevel + 1 < nDepth)
                bComplete = printTree(rSession, xChild, shownUrl(aEntry.aURL), nLevel + 1, nDepth)
                    && bComplete;
        });
    return eStatus == ucb::ContentTaskStatus::DONE && bComplete;
}

auto timeKey(const Entry& rEntry)
{
    util::DateTime aDate;
    rEntry.aModified.get(aDate);
    return std::make_tuple(
        aDate.Year, aDate.Month, aDate.Day, aDate.Hours, aDate.Minutes, aDate.Seconds);
}

// By name in the locale's collation (as ls), newest first, or largest first:
// the entries in the order to print them.
std::vector<const Entry*> sortEntries(
    const std::deque<Entry>& rEntries, const std::string& rOrder, bool bReverse)
{
    std::vector<std::pair<std::string, const Entry*>> aKeyed;
    aKeyed.reserve(rEntries.size());
    for (const Entry& rEntry : rEntries)
        aKeyed.emplace_back(toLocal(nameOf(rEntry.aURL)), &rEntry);
    auto byName = [](const auto& a, const auto& b) {
        return std::strcoll(a.first.c_str(), b.first.c_str()) < 0;
    };
    std::stable_sort(aKeyed.begin(), aKeyed.end(), byName);
    if (rOrder == "time")
        std::stable_sort(aKeyed.begin(), aKeyed.end(),
            [](const auto& a, const auto& b) { return timeKey(*a.second) > timeKey(*b.second); });
    else if (rOrder == "size")
        std::stable_sort(aKeyed.begin(), aKeyed.end(), [](const auto& a, const auto& b) {
            return a.second->nSize.value_or(-1) > b.second->nSize.value_or(-1);
        });
    else if (rOrder != "name")
        throw Failure(EXIT_USAGE, "--sort takes name, time or size, not '" + rOrder + "'");
    if (bReverse)
        std::reverse(aKeyed.begin(), aKeyed.end());
    std::vector<const Entry*> aSorted;
    aSorted.reserve(aKeyed.size());
    for (const auto& rKeyed : aKeyed)
        aSorted.push_back(rKeyed.second);
    return aSorted;
}

Int32 openMode(const Arguments& rArguments)
{
    if (rArguments.has("--folders") && rArguments.has("--documents"))
        throw Failure(EXIT_USAGE, "--folders and --documents exclude each other");
    return rArguments.has("--folders")  ? OPEN_FOLDERS
        : rArguments.has("--documents") ? OPEN_DOCUMENTS
                                        : OPEN_ALL;
}

} // namespace

int runTree(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(0, false, "tree [--depth N]");
    int nDepth = int(rArguments.number("--depth", 1));
    bool bComplete = printTree(rSession, rSession.topNode(), "the desktop", 0, std::max(nDepth, 1));
    return rSession.endOfReading(finish(
        rSession, bComplete ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED));
}

int runList(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, false, "ls TARGET");
    Int32 nMode = openMode(rArguments);
    ListStyle aStyle { rArguments.has("-l"), rArguments.has("-h"), rArguments.has("--url") };
    bool bSorted = !rArguments.has("-U");
    std::string aOrder = rArguments.value("--sort", "name");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    // A link to a folder lists the folder, as ls LINK/ and gio list do.
    Target aListed = aTarget;
    auto xFolder = followLinks(rSession, aListed, rSession.require(aTarget));
    if (!readEntry(rSession, xFolder).bFolder)
        throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": not a folder");
    // A deque: a growing listing is never moved to a larger block.
    std::deque<Entry> aEntries;
    auto eStatus = forEachChild(
        rSession, xFolder, nMode, aTarget.aShown, [&](const Reference<ucb::XContent>& xChild) {
            Entry aEntry = readEntry(rSession, xChild);
            if (bSorted)
                aEntries.push_back(std::move(aEntry));
            else
                printEntry(rSession.output(), aEntry, aStyle);
        });
    if (bSorted) {
        for (const Entry* pEntry : sortEntries(aEntries, aOrder, rArguments.has("-r")))
            printEntry(rSession.output(), *pEntry, aStyle);
    }
    return rSession.endOfReading(finish(rSession, eStatus));
}

} // namespace vdesk

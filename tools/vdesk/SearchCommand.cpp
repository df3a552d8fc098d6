// search: the "search" command, with the matches printed as they are found.
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "EventPrinter.hpp"
#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

// NAME=VALUE, NAME!=VALUE, NAME~VALUE, NAME<VALUE, NAME>VALUE, NAME, !NAME.
plixo::SearchTerm parseTerm(const std::string& rWord, bool bCaseSensitive)
{
    plixo::SearchTerm aTerm;
    aTerm.CaseSensitive = bCaseSensitive;
    static const std::pair<const char*, plixo::SearchOperator> aOperators[]
        = { { "!=", plixo::SearchOperator::NOT_EQUAL }, { "=", plixo::SearchOperator::EQUAL },
              { "~", plixo::SearchOperator::CONTAINS }, { "<", plixo::SearchOperator::LESS },
              { ">", plixo::SearchOperator::GREATER } };
    for (const auto& [pText, eOperator] : aOperators) {
        std::size_t nAt = rWord.find(pText);
        if (nAt != std::string::npos && nAt > 0) {
            aTerm.PropertyName = fromLocal(rWord.substr(0, nAt));
            aTerm.Operator = eOperator;
            aTerm.Operand = Any(fromLocal(rWord.substr(nAt + std::string(pText).size())));
            return aTerm;
        }
    }
    bool bNegated = !rWord.empty() && rWord[0] == '!';
    std::string aName = bNegated ? rWord.substr(1) : rWord;
    if (aName.empty())
        throw Failure(EXIT_USAGE, "'" + rWord + "' is not a search term");
    aTerm.PropertyName = fromLocal(aName);
    aTerm.Operator
        = bNegated ? plixo::SearchOperator::VALUE_FALSE : plixo::SearchOperator::VALUE_TRUE;
    return aTerm;
}

// The search walks only the children that folders already know, so the
// folders to be searched are opened first, and kept, down to the depth (a
// folder keeps all of its children once opened; the folders are asked for).
void openFolders(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const std::string& rShown, int nLevelsLeft, std::vector<Reference<ucb::XContent>>& rKept)
{
    rKept.push_back(xFolder);
    if (nLevelsLeft == 0)
        return;
    std::vector<Reference<ucb::XContent>> aSubfolders;
    forEachChild(rSession, xFolder, 1, rShown,
        [&](const Reference<ucb::XContent>& xChild) { aSubfolders.push_back(xChild); });
    for (const auto& xSubfolder : aSubfolders)
        openFolders(rSession, xSubfolder,
            toLocal(urlOf(Reference<lang::XInterface>(xSubfolder, Query))), nLevelsLeft - 1, rKept);
}

} // namespace

int runSearch(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(
        2, true, "search FOLDER [--one-level | --deep] [--include-base] [--follow] [-i] TERM...");
    if (rArguments.has("--one-level") && rArguments.has("--deep"))
        throw Failure(EXIT_USAGE, "--one-level and --deep exclude each other");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xFolder = rSession.require(aTarget);

    plixo::SearchCriterium aCriterium;
    for (std::size_t i = 1; i < rArguments.positional().size(); ++i)
        aCriterium.Terms.push_back(parseTerm(rArguments.positional()[i], !rArguments.has("-i")));
    plixo::SearchInfo aInfo;
    aInfo.Criteria = { aCriterium };
    aInfo.Recursion = rArguments.has("--deep") ? plixo::SearchRecursion::DEEP
        : rArguments.has("--one-level")        ? plixo::SearchRecursion::ONE_LEVEL
                                               : plixo::SearchRecursion::NONE;
    aInfo.IncludeBase = rArguments.has("--include-base");
    aInfo.FollowIndirections = rArguments.has("--follow");

    std::vector<Reference<ucb::XContent>> aKept;
    int nLevels = aInfo.Recursion == plixo::SearchRecursion::DEEP ? -1
        : aInfo.Recursion == plixo::SearchRecursion::ONE_LEVEL    ? 1
                                                                  : 0;
    openFolders(rSession, xFolder, aTarget.aShown, nLevels, aKept);

    Reference<EventPrinter> xPrinter(new EventPrinter(rSession.output()));
    Reference<ucb::XContentEventListener> xListener(xPrinter.get());
    xFolder->addContentEventListener(xListener);
    auto eStatus = rSession.execute(xFolder, "search", Any(aInfo), "search", aTarget.aShown);
    xFolder->removeContentEventListener(xListener);
    return finish(rSession, eStatus);
}

} // namespace vdesk

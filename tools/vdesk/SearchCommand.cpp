// search: the "search" command, with the matches printed as they are found.
#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "EventPrinter.hpp"
#include "Failure.hpp"
#include "FolderWalk.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

std::set<String> s_aNumbers; // names of the properties typed as numbers

// The property names that the contents met on the way know. Contents of one
// kind share one list: a list seen before (kept, so that its storage cannot
// come back as another list's) is not walked again.
class PropertyNames {
public:
    void add(const Reference<ucb::XContent>& xContent)
    {
        Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
        if (!xProperties.is())
            return;
        const Sequence<beans::Property> aList = xProperties->getPropertySetInfo()->getProperties();
        if (aList.empty() || !m_aListsSeen.insert(aList.getConstArray()).second)
            return;
        m_aLists.push_back(aList);
        for (const auto& rProperty : aList)
            if (m_aNames.insert(rProperty.Name).second
                && rProperty.Type.getTypeClass() == TypeClass::HYPER)
                s_aNumbers.insert(rProperty.Name);
    }
    bool knows(const String& rName) const { return m_aNames.count(rName) != 0; }

private:
    std::set<String> m_aNames;
    std::set<const beans::Property*> m_aListsSeen;
    std::vector<Sequence<beans::Property>> m_aLists;
};

// NAME=VALUE, NAME!=VALUE, NAME~VALUE, NAME<VALUE, NAME>VALUE, NAME, !NAME.

// An operand of a property typed as a number is one (Size>1000).
Any operandOf(const String& rName, const std::string& rText)
{
    if (!s_aNumbers.count(rName))
        return Any(fromLocal(rText));
    Int64 nNumber = 0;
    auto [pEnd, eError] = std::from_chars(rText.data(), rText.data() + rText.size(), nNumber);
    if (eError != std::errc() || pEnd != rText.data() + rText.size())
        throw Failure(EXIT_USAGE, "'" + rText + "' is not a number");
    return Any(nNumber);
}

// A term's parts; nothing when the word is none.
struct TermParts {
    String aName;
    plixo::SearchOperator eOperator;
    std::optional<std::string> aOperand;
};

std::optional<TermParts> splitTerm(const std::string& rWord)
{
    static const std::pair<const char*, plixo::SearchOperator> aOperators[]
        = { { "!=", plixo::SearchOperator::NOT_EQUAL }, { "=", plixo::SearchOperator::EQUAL },
              { "~", plixo::SearchOperator::CONTAINS }, { "<", plixo::SearchOperator::LESS },
              { ">", plixo::SearchOperator::GREATER } };
    for (const auto& [pText, eOperator] : aOperators) {
        std::size_t nAt = rWord.find(pText);
        if (nAt != std::string::npos && nAt > 0)
            return TermParts { fromLocal(rWord.substr(0, nAt)), eOperator,
                rWord.substr(nAt + std::string(pText).size()) };
    }
    bool bNegated = !rWord.empty() && rWord[0] == '!';
    std::string aName = bNegated ? rWord.substr(1) : rWord;
    if (aName.empty())
        return std::nullopt;
    return TermParts { fromLocal(aName),
        bNegated ? plixo::SearchOperator::VALUE_FALSE : plixo::SearchOperator::VALUE_TRUE,
        std::nullopt };
}

plixo::SearchTerm parseTerm(const std::string& rWord, bool bCaseSensitive)
{
    const std::optional<TermParts> aParts = splitTerm(rWord);
    if (!aParts)
        throw Failure(EXIT_USAGE, "'" + rWord + "' is not a search term");
    plixo::SearchTerm aTerm;
    aTerm.CaseSensitive = bCaseSensitive;
    aTerm.PropertyName = aParts->aName;
    aTerm.Operator = aParts->eOperator;
    if (aParts->aOperand)
        aTerm.Operand = operandOf(aTerm.PropertyName, *aParts->aOperand);
    return aTerm;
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

    plixo::SearchInfo aInfo;
    // One level unless asked otherwise: the folder's own children, as people expect.
    aInfo.Recursion = rArguments.has("--deep") ? plixo::SearchRecursion::DEEP
                                               : plixo::SearchRecursion::ONE_LEVEL;
    aInfo.IncludeBase = rArguments.has("--include-base");
    aInfo.FollowIndirections = rArguments.has("--follow");

    std::vector<Reference<ucb::XContent>> aKept;
    PropertyNames aNames;
    aNames.add(xFolder);
    // Names the folder itself knows need no look at the others (the folder's
    // list also decides which of them are numbers, as it is the first).
    const auto& rWords = rArguments.positional();
    const bool bNamesKnown = std::all_of(rWords.begin() + 1, rWords.end(), [&](const auto& rWord) {
        const std::optional<TermParts> aParts = splitTerm(rWord);
        return aParts && aNames.knows(aParts->aName);
    });
    int nLevels = aInfo.Recursion == plixo::SearchRecursion::DEEP ? -1 : 1;
    // A folder that cannot be opened is named and left out; the others are
    // searched, and the command fails at the end, as find does. The property
    // names that the contents met on the way know are gathered for the check
    // of the terms, when the folder's own do not tell.
    FolderWalk aWalk(
        rSession,
        bNamesKnown ? FolderWalk::Met()
                    : [&aNames](const Reference<ucb::XContent>& xChild) { aNames.add(xChild); });
    const bool bComplete = aWalk.walk(xFolder, aTarget.aShown, nLevels, aKept);

    plixo::SearchCriterium aCriterium;
    for (std::size_t i = 1; i < rArguments.positional().size(); ++i) {
        plixo::SearchTerm aTerm = parseTerm(rArguments.positional()[i], !rArguments.has("-i"));
        // A name that nothing here has would match nothing, silently.
        if (!aNames.knows(aTerm.PropertyName))
            throw Failure(EXIT_USAGE, "unknown property " + shownName(toLocal(aTerm.PropertyName)));
        aCriterium.Terms.push_back(aTerm);
    }
    aInfo.Criteria = { aCriterium };

    Reference<EventPrinter> xPrinter(new EventPrinter(rSession.output()));
    Reference<ucb::XContentEventListener> xListener(xPrinter.get());
    xFolder->addContentEventListener(xListener);
    auto eStatus = rSession.execute(xFolder, "search", Any(aInfo), "search", aTarget.aShown);
    xFolder->removeContentEventListener(xListener);
    return rSession.endOfReading(
        finish(rSession, bComplete ? eStatus : ucb::ContentTaskStatus::ABORTED));
}

} // namespace vdesk

// search: the "search" command, with the matches printed as they are found.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "EventPrinter.hpp"
#include "Failure.hpp"
#include "FolderWalk.hpp"
#include "Text.hpp"
#include "Values.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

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
            m_aNames.emplace(rProperty.Name, rProperty.Type);
    }
    bool knows(const String& rName) const { return m_aNames.count(rName) != 0; }
    // The type the first list that has the name declares; void for most.
    Type declaredType(const String& rName) const
    {
        auto aFound = m_aNames.find(rName);
        return aFound == m_aNames.end() ? Type() : aFound->second;
    }

private:
    std::map<String, Type> m_aNames;
    std::set<const beans::Property*> m_aListsSeen;
    std::vector<Sequence<beans::Property>> m_aLists;
};

// NAME=VALUE, NAME!=VALUE, NAME~VALUE, NAME<VALUE, NAME>VALUE, NAME, !NAME.

// The type of each property that a term compares with an operand: the one
// its list declares (Size), else that of the value the searched folder has
// for it (yes/no, dates), so that the operand is of the same kind as the
// values it is compared with (IsFolder=yes, DateModified>2026-01-01).
std::map<String, Type> operandTypes(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const PropertyNames& rNames, const std::vector<plixo::SearchTerm>& rTerms)
{
    std::map<String, Type> aTypes;
    Sequence<String> aUndeclared;
    for (const plixo::SearchTerm& rTerm : rTerms) {
        if (rTerm.Operator == plixo::SearchOperator::VALUE_TRUE
            || rTerm.Operator == plixo::SearchOperator::VALUE_FALSE)
            continue;
        const Type aDeclared = rNames.declaredType(rTerm.PropertyName);
        if (aDeclared.getTypeClass() != TypeClass::VOID)
            aTypes[rTerm.PropertyName] = aDeclared;
        else if (aTypes.emplace(rTerm.PropertyName, Type()).second)
            aUndeclared.push_back(rTerm.PropertyName);
    }
    if (aUndeclared.empty())
        return aTypes;
    for (const auto& rValue : rSession.getProperties(xFolder, aUndeclared))
        if (rValue.ValueState == ucb::PropertyValueState::PROCESSED && rValue.Value.hasValue())
            aTypes[rValue.Name] = rValue.Value.getValueType();
    return aTypes;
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

// The term with its operand as text; operands of other types are typed
// once the properties' types are known.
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
        aTerm.Operand = Any(fromLocal(*aParts->aOperand));
    return aTerm;
}

} // namespace

int runSearch(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, true,
        "search FOLDER [--one-level | --deep] [--include-base] [--follow] [-i] [-0] TERM...");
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
                    : [&aNames](const Reference<ucb::XContent>& xChild) { aNames.add(xChild); },
        aInfo.FollowIndirections);
    const bool bComplete = aWalk.walk(xFolder, aTarget.aShown, nLevels, aKept);

    std::vector<plixo::SearchTerm> aTerms;
    for (std::size_t i = 1; i < rArguments.positional().size(); ++i) {
        plixo::SearchTerm aTerm = parseTerm(rArguments.positional()[i], !rArguments.has("-i"));
        // A name that nothing here has would match nothing, silently.
        if (!aNames.knows(aTerm.PropertyName))
            throw Failure(EXIT_USAGE, "unknown property " + shownName(toLocal(aTerm.PropertyName)));
        aTerms.push_back(aTerm);
    }
    const std::map<String, Type> aTypes = operandTypes(rSession, xFolder, aNames, aTerms);
    plixo::SearchCriterium aCriterium;
    for (plixo::SearchTerm& rTerm : aTerms) {
        String aText;
        if (auto aType = aTypes.find(rTerm.PropertyName);
            aType != aTypes.end() && rTerm.Operand.get(aText))
            rTerm.Operand = parseValue(toLocal(aText), aType->second);
        aCriterium.Terms.push_back(rTerm);
    }
    aInfo.Criteria = { aCriterium };

    Reference<EventPrinter> xPrinter(new EventPrinter(rSession.output()));
    if (nullTerminated(rSession.output(), rArguments))
        xPrinter->printMatchesAsPaths();
    Reference<ucb::XContentEventListener> xListener(xPrinter.get());
    xFolder->addContentEventListener(xListener);
    auto eStatus = rSession.execute(xFolder, "search", Any(aInfo), "search", aTarget.aShown);
    xFolder->removeContentEventListener(xListener);
    return rSession.endOfReading(
        finish(rSession, bComplete ? eStatus : ucb::ContentTaskStatus::ABORTED));
}

} // namespace vdesk

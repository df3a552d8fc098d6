// The search matcher: evaluates criteria against a content's properties.
#include "SearchCriteriaMatcher.hpp"

#include <com/kel/vona/util.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>

namespace com::kel::vona::ucb {

namespace {

// Decides whether a content meets a search: it does when all terms of at least one criterium hold.
// The constructor turns the criteria into one request with each property name once, and into
// prepared terms that know their value's place in it. matches fetches the values with a single GET
// task and holds judges each term, through compare for the ordering operators. Case is ignored by
// folding ASCII and Latin-1 capitals up by 0x20, so 0x41 becomes 0x61; 0xD7 in that range is the
// multiplication sign and stays.
char16_t fold(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return c;
}

// Folding goes character by character, so the length stays the same.
String folded(const String& rText, bool bCaseSensitive)
{
    if (bCaseSensitive)
        return rText;
    String aResult = rText;
    std::transform(aResult.begin(), aResult.end(), aResult.begin(), fold);
    return aResult;
}

// Text operands are folded once, when the matcher is made; a value is folded
// as it is compared, without a copy.
int orderText(std::u16string_view aValue, std::u16string_view aOperand, bool bCaseSensitive)
{
    if (bCaseSensitive) {
        // compare promises only a sign, so the result is brought to -1, 0 or 1.
        const int nOrder = aValue.compare(aOperand);
        return nOrder < 0 ? -1 : nOrder > 0 ? 1 : 0;
    }
    // Only the value is folded here; the operand must have come through folded() already, or its
    // capitals would never match.
    auto [itValue, itOperand] = std::mismatch(aValue.begin(), aValue.end(), aOperand.begin(),
        aOperand.end(), [](char16_t a, char16_t b) { return fold(a) == b; });
    // The text that ends first is the smaller: "ab" against "abc" gives -1, and equal lengths
    // without a difference give 0.
    if (itValue == aValue.end())
        return itOperand == aOperand.end() ? 0 : -1;
    if (itOperand == aOperand.end())
        return 1;
    return fold(*itValue) < *itOperand ? -1 : 1;
}

bool containsText(std::u16string_view aValue, std::u16string_view aOperand, bool bCaseSensitive)
{
    if (bCaseSensitive)
        return aValue.find(aOperand) != std::u16string_view::npos;
    // For an empty operand search returns the beginning, which in an empty value is also the end.
    // The extra test counts that as found, as find does in the branch above.
    return std::search(aValue.begin(), aValue.end(), aOperand.begin(), aOperand.end(),
               [](char16_t a, char16_t b) { return fold(a) == b; })
        != aValue.end()
        || aOperand.empty();
}

// Tuples compare from the first element on, so the fields must stand from the largest unit to the
// smallest.
auto dateKey(const util::DateTime& r)
{
    return std::make_tuple(
        r.Year, r.Month, r.Day, r.Hours, r.Minutes, r.Seconds, r.HundredthSeconds);
}

// A type class missing from this list makes compare give no result, and the term then fails.
bool isNumber(const Any& rValue)
{
    switch (rValue.getValueTypeClass()) {
    case TypeClass::BYTE:
    case TypeClass::SHORT:
    case TypeClass::LONG:
    case TypeClass::HYPER:
    case TypeClass::DOUBLE:
        return true;
    default:
        return false;
    }
}

// -1, 0 or 1 when the two values are of one comparable kind; nothing otherwise.
// rOperandText: the operand's text, folded as the term asks, when it is one.
std::optional<int> compare(
    const Any& rValue, const plixo::SearchTerm& rTerm, const String& rOperandText)
{
    auto order = [](const auto& a, const auto& b) { return a < b ? -1 : b < a ? 1 : 0; };
    const Any& rOperand = rTerm.Operand;
    std::u16string_view aText;
    if (rValue.viewString(aText) && rOperand.has<String>())
        return orderText(aText, rOperandText, rTerm.CaseSensitive);
    if (rValue.has<bool>() && rOperand.has<bool>())
        return order(rValue.get<bool>(), rOperand.get<bool>());
    if (rValue.has<util::DateTime>() && rOperand.has<util::DateTime>())
        return order(
            dateKey(rValue.get<util::DateTime>()), dateKey(rOperand.get<util::DateTime>()));
    if (isNumber(rValue) && isNumber(rOperand)) {
        // One double is enough to compare both as doubles; otherwise both are widened to 64 bits,
        // so a BYTE and a HYPER of 5 are equal.
        if (rValue.getValueTypeClass() == TypeClass::DOUBLE
            || rOperand.getValueTypeClass() == TypeClass::DOUBLE)
            return order(rValue.get<double>(), rOperand.get<double>());
        return order(rValue.get<Int64>(), rOperand.get<Int64>());
    }
    // Values of different kinds have no order at all, which makes NOT_EQUAL fail on them just as
    // EQUAL does.
    return std::nullopt;
}

} // namespace

SearchCriteriaMatcher::SearchCriteriaMatcher(const Sequence<plixo::SearchCriterium>& rCriteria)
{
    // The set removes duplicates and sorts; placeOf's binary search depends on that order in
    // m_aRequest.
    std::set<String> aNames;
    for (const auto& rCriterium : rCriteria)
        for (const auto& rTerm : rCriterium.Terms)
            aNames.insert(rTerm.PropertyName);
    for (const String& rName : aNames)
        m_aRequest.push_back(
            beans::PropertyValue { rName, -1, Any(), beans::PropertyState::DIRECT_VALUE });
    for (const auto& rCriterium : rCriteria) {
        std::vector<PreparedTerm>& rPrepared = m_aPrepared.emplace_back();
        for (const auto& rTerm : rCriterium.Terms) {
            // An operand that is not text leaves this empty; it is not used then, because each
            // comparison of text first checks the operand's type.
            const String aText
                = rTerm.Operand.has<String>() ? rTerm.Operand.get<String>() : String();
            // Each name was put into the request above, so the place is always a valid index,
            // which matches uses without a check.
            rPrepared.push_back(
                { rTerm, placeOf(rTerm.PropertyName, 0), folded(aText, rTerm.CaseSensitive) });
        }
    }
}

std::size_t SearchCriteriaMatcher::placeOf(const String& rName, std::size_t nGuess) const
{
    // An answer in the order of the request hits the guess each time and needs no search.
    if (nGuess < m_aRequest.size() && m_aRequest[nGuess].Name == rName)
        return nGuess;
    // A name that is not in the request gives m_aRequest.size(), which callers must test before
    // using it as an index.
    auto aFound = std::lower_bound(m_aRequest.begin(), m_aRequest.end(), rName,
        [](const beans::PropertyValue& rEntry, const String& rKey) { return rEntry.Name < rKey; });
    return aFound != m_aRequest.end() && aFound->Name == rName
        ? std::size_t(aFound - m_aRequest.begin())
        : m_aRequest.size();
}

Any SearchCriteriaMatcher::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XSearchCriteriaMatcher*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

bool SearchCriteriaMatcher::holds(const PreparedTerm& rPrepared, const Any& rValue)
{
    using plixo::SearchOperator;
    const plixo::SearchTerm& rTerm = rPrepared.aTerm;
    // A value that is not a bool fails both operators, so VALUE_FALSE is not the opposite of
    // VALUE_TRUE.
    if (rTerm.Operator == SearchOperator::VALUE_TRUE
        || rTerm.Operator == SearchOperator::VALUE_FALSE)
        return rValue.has<bool>()
            && rValue.get<bool>() == (rTerm.Operator == SearchOperator::VALUE_TRUE);
    if (rTerm.Operator == SearchOperator::CONTAINS) {
        std::u16string_view aText;
        return rValue.viewString(aText) && rTerm.Operand.has<String>()
            && containsText(aText, rPrepared.aOperandText, rTerm.CaseSensitive);
    }
    std::optional<int> nOrder = compare(rValue, rTerm, rPrepared.aOperandText);
    if (!nOrder)
        return false;
    switch (rTerm.Operator) {
    case SearchOperator::EQUAL:
        return *nOrder == 0;
    case SearchOperator::NOT_EQUAL:
        return *nOrder != 0;
    case SearchOperator::LESS:
        return *nOrder < 0;
    case SearchOperator::GREATER:
        return *nOrder > 0;
    default:
        return false;
    }
}

bool SearchCriteriaMatcher::matches(
    const Reference<XPropertyTaskProcessor>& xContent, const Reference<XContentTaskEnvironment>&)
{
    // Without any criteria nothing matches.
    if (!xContent.is() || m_aPrepared.empty())
        return false;
    // Where each requested value stands in the answer; a search names few
    // properties, so their places are kept without an allocation.
    constexpr std::size_t nInline = 8;
    std::array<const Any*, nInline> aInline {};
    // Up to 8 names use the array and this stays empty; with 9 it holds 9 pointers and the array
    // is unused.
    std::vector<const Any*> aMore(m_aRequest.size() > nInline ? m_aRequest.size() : 0, nullptr);
    const Any** pValues = aMore.empty() ? aInline.data() : aMore.data();
    // Read only: the answer may share its entries with the task.
    Sequence<PropertyValueInfo> aAnswer;
    // Criteria without terms ask for no property, so no task is made for them.
    if (!m_aRequest.empty()) {
        Reference<XPropertyTask> xTask
            = xContent->createPropertyTask(PropertyTaskType::GET, m_aRequest, {});
        if (!xTask.is())
            return false;
        xTask->execute();
        // The pointers collected below lead into this sequence, so it is declared outside the
        // block and must live unchanged until the terms are judged.
        aAnswer = xTask->getProperties();
        const PropertyValueInfo* pAnswer = aAnswer.getConstArray();
        for (std::size_t i = 0; i < aAnswer.size(); ++i) {
            const std::size_t nPlace = placeOf(pAnswer[i].Name, i);
            // Only processed values count. Names that were not requested are passed over, and of
            // repeated names the first processed one stays.
            if (pAnswer[i].ValueState == PropertyValueState::PROCESSED && nPlace < m_aRequest.size()
                && !pValues[nPlace])
                pValues[nPlace] = &pAnswer[i].Value;
        }
    }
    // A criterium without terms holds for every content that gets this far, since all_of is true
    // for an empty range.
    return std::any_of(
        m_aPrepared.begin(), m_aPrepared.end(), [&](const std::vector<PreparedTerm>& rTerms) {
            return std::all_of(rTerms.begin(), rTerms.end(), [&](const PreparedTerm& rTerm) {
                // A property that the content did not deliver fails its term whatever the
                // operator, NOT_EQUAL included.
                const Any* pValue = pValues[rTerm.nValue];
                return pValue && holds(rTerm, *pValue);
            });
        });
}

} // namespace com::kel::vona::ucb

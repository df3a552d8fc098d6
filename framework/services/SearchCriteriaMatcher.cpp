// The search matcher: evaluates criteria against a content's properties.
#include "SearchCriteriaMatcher.hpp"

#include <com/kel/vona/util.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace com::kel::vona::ucb {

namespace {

char16_t fold(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return c;
}

String folded(const String& rText, bool bCaseSensitive)
{
    if (bCaseSensitive)
        return rText;
    String aResult = rText;
    std::transform(aResult.begin(), aResult.end(), aResult.begin(), fold);
    return aResult;
}

auto dateKey(const util::DateTime& r)
{
    return std::make_tuple(
        r.Year, r.Month, r.Day, r.Hours, r.Minutes, r.Seconds, r.HundredthSeconds);
}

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
std::optional<int> compare(const Any& rValue, const Any& rOperand, bool bCaseSensitive)
{
    auto order = [](const auto& a, const auto& b) { return a < b ? -1 : b < a ? 1 : 0; };
    if (rValue.has<String>() && rOperand.has<String>())
        return order(folded(rValue.get<String>(), bCaseSensitive),
            folded(rOperand.get<String>(), bCaseSensitive));
    if (rValue.has<bool>() && rOperand.has<bool>())
        return order(rValue.get<bool>(), rOperand.get<bool>());
    if (rValue.has<util::DateTime>() && rOperand.has<util::DateTime>())
        return order(
            dateKey(rValue.get<util::DateTime>()), dateKey(rOperand.get<util::DateTime>()));
    if (isNumber(rValue) && isNumber(rOperand)) {
        if (rValue.getValueTypeClass() == TypeClass::DOUBLE
            || rOperand.getValueTypeClass() == TypeClass::DOUBLE)
            return order(rValue.get<double>(), rOperand.get<double>());
        return order(rValue.get<Int64>(), rOperand.get<Int64>());
    }
    return std::nullopt;
}

} // namespace

SearchCriteriaMatcher::SearchCriteriaMatcher(const Sequence<plixo::SearchCriterium>& rCriteria)
    : m_aCriteria(rCriteria)
{
}

Any SearchCriteriaMatcher::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XSearchCriteriaMatcher*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

bool SearchCriteriaMatcher::holds(const plixo::SearchTerm& rTerm, const Any& rValue)
{
    using plixo::SearchOperator;
    if (rTerm.Operator == SearchOperator::VALUE_TRUE
        || rTerm.Operator == SearchOperator::VALUE_FALSE)
        return rValue.has<bool>()
            && rValue.get<bool>() == (rTerm.Operator == SearchOperator::VALUE_TRUE);
    if (rTerm.Operator == SearchOperator::CONTAINS) {
        if (!rValue.has<String>() || !rTerm.Operand.has<String>())
            return false;
        return folded(rValue.get<String>(), rTerm.CaseSensitive)
                   .find(folded(rTerm.Operand.get<String>(), rTerm.CaseSensitive))
            != String::npos;
    }
    std::optional<int> nOrder = compare(rValue, rTerm.Operand, rTerm.CaseSensitive);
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
    if (!xContent.is() || m_aCriteria.empty())
        return false;
    std::map<String, Any> aValues;
    for (const auto& rCriterium : m_aCriteria)
        for (const auto& rTerm : rCriterium.Terms)
            aValues.emplace(rTerm.PropertyName, Any());

    Sequence<beans::PropertyValue> aRequest;
    for (const auto& [rName, rValue] : aValues)
        aRequest.push_back(
            beans::PropertyValue { rName, -1, Any(), beans::PropertyState::DIRECT_VALUE });
    if (!aRequest.empty()) {
        Reference<XPropertyTask> xTask
            = xContent->createPropertyTask(PropertyTaskType::GET, aRequest, {});
        if (!xTask.is())
            return false;
        xTask->execute();
        aValues.clear();
        for (const auto& rEntry : xTask->getProperties())
            if (rEntry.ValueState == PropertyValueState::PROCESSED)
                aValues.emplace(rEntry.Name, rEntry.Value);
    }
    return std::any_of(
        m_aCriteria.begin(), m_aCriteria.end(), [&](const plixo::SearchCriterium& rCriterium) {
            return std::all_of(rCriterium.Terms.begin(), rCriterium.Terms.end(),
                [&](const plixo::SearchTerm& rTerm) {
                    auto aFound = aValues.find(rTerm.PropertyName);
                    return aFound != aValues.end() && holds(rTerm, aFound->second);
                });
        });
}

} // namespace com::kel::vona::ucb

// Property values for people: text, yes/no, numbers, local ISO dates.
#include "Values.hpp"

#include <charconv>

#include "Failure.hpp"
#include "Text.hpp"
#include <com/kel/vona/util.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Matching is exact and case-sensitive, so "Yes" is refused; on false rFlag keeps its old value.
// The words textValue prints, yes and no, are accepted here, as are the true and false of
// jsonValue.
bool parseFlag(const std::string& rText, bool& rFlag)
{
    if (rText == "true" || rText == "yes" || rText == "1")
        rFlag = true;
    else if (rText == "false" || rText == "no" || rText == "0")
        rFlag = false;
    else
        return false;
    return true;
}

} // namespace

// Tries one type after another and shows the first that rValue yields; a type with no form of its
// own is shown as its name in parentheses.
std::string textValue(const Any& rValue)
{
    String aText;
    bool bFlag = false;
    Int64 nNumber = 0;
    double fNumber = 0;
    util::DateTime aDate;
    if (!rValue.hasValue())
        return "";
    // Quoted where needed, so that a text with a line break still takes one line.
    if (rValue.get(aText))
        return shownName(toLocal(aText));
    if (rValue.get(bFlag))
        return bFlag ? "yes" : "no";
    if (rValue.get(nNumber))
        return std::to_string(nNumber);
    if (rValue.get(fNumber))
        return std::to_string(fNumber);
    if (rValue.get(aDate))
        return isoDate(aDate);
    // A null reference shows as empty text, like no value at all.
    if (rValue.getValueTypeClass() == TypeClass::INTERFACE)
        return rValue.getInterface() ? "(" + rValue.getValueType().getName() + ")" : "";
    return "(" + rValue.getValueType().getName() + ")";
}

// The same order of types as textValue, but what has no JSON form here, a null reference included,
// ends as null instead of a name in parentheses.
std::string jsonValue(const Any& rValue)
{
    String aText;
    bool bFlag = false;
    Int64 nNumber = 0;
    double fNumber = 0;
    util::DateTime aDate;
    if (rValue.get(aText))
        return jsonString(aText);
    if (rValue.get(bFlag))
        return bFlag ? "true" : "false";
    if (rValue.get(nNumber))
        return std::to_string(nNumber);
    if (rValue.get(fNumber))
        return std::to_string(fNumber);
    if (rValue.get(aDate))
        return jsonString(isoDate(aDate));
    if (rValue.getValueTypeClass() == TypeClass::INTERFACE && rValue.getInterface())
        return jsonString(rValue.getValueType().getName());
    return "null";
}

const char* stateName(ucb::PropertyValueState eState)
{
    switch (eState) {
    case ucb::PropertyValueState::PROCESSED:
        return "PROCESSED";
    case ucb::PropertyValueState::INVALID_NAME:
        return "INVALID_NAME";
    case ucb::PropertyValueState::INVALID_TYPE:
        return "INVALID_TYPE";
    default:
        return "UNPROCESSED";
    }
}

// rType, not the look of the text, decides the reading: "1" becomes a flag for BOOLEAN, a number
// for LONG and text for a string type.
Any parseValue(const std::string& rText, const Type& rType)
{
    switch (rType.getTypeClass()) {
    case TypeClass::BOOLEAN: {
        bool bFlag = false;
        if (!parseFlag(rText, bFlag))
            throw Failure(EXIT_USAGE, "'" + rText + "' is not yes or no (true, false, 1, 0)");
        return Any(bFlag);
    }
    case TypeClass::LONG:
    case TypeClass::HYPER:
    case TypeClass::SHORT: {
        Int64 nNumber = 0;
        auto [pEnd, eError] = std::from_chars(rText.data(), rText.data() + rText.size(), nNumber);
        // The whole text must be used up: "12x" stops at the x and is refused, as are empty text,
        // a leading space or plus sign, and numbers beyond Int64.
        if (eError != std::errc() || pEnd != rText.data() + rText.size())
            throw Failure(EXIT_USAGE, "'" + rText + "' is not a number");
        return rType.getTypeClass() == TypeClass::HYPER ? Any(nNumber) : Any(Int32(nNumber));
    }
    case TypeClass::STRUCT: {
        // Other structs leave the switch and are passed on as text.
        if (rType != getType<util::DateTime>())
            break;
        const std::optional<util::DateTime> aDate = parseIsoDate(rText);
        // The sample date's fields run from the smallest unit up, so 56, 15, 21, 20, 12, 2026
        // reads 2026-12-20T21:15:56.
        if (!aDate)
            throw Failure(EXIT_USAGE,
                "'" + rText + "' is not a date (2026-12-20, or as dates are shown: "
                    + isoDate(util::DateTime { 0, 56, 15, 21, 20, 12, 2026 }) + ")");
        return Any(*aDate);
    }
    default:
        break;
    }
    return Any(fromLocal(rText));
}

} // namespace vdesk

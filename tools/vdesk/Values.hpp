#pragma once

#include <string>

#include <com/kel/vona/ucb.hpp>

namespace vdesk {

// A property value for people: text, yes/no, numbers, local ISO dates.
std::string textValue(const vona::Any& rValue);
// The same as JSON: string, boolean, number, ISO date string or null.
std::string jsonValue(const vona::Any& rValue);

const char* stateName(vona::ucb::PropertyValueState eState);

// A value typed from the command line for a property of the given type
// (boolean from true/false/yes/no/1/0, numbers, dates as parseIsoDate reads
// them, else the text itself); a usage Failure when it is not one.
vona::Any parseValue(const std::string& rText, const vona::Type& rType);

} // namespace vdesk

#pragma once

#include <map>
#include <string>
#include <vector>

namespace vdesk {

struct OptionSpec {
    const char* pName; // "--depth", "-l"
    bool bTakesValue;
};

// The command line: the command, its positional words and its options.
// Options may stand anywhere; "--" ends them.
class Arguments {
public:
    // Throws Failure (usage) for unknown options or missing values.
    static Arguments parse(
        const std::vector<std::string>& rWords, const std::vector<OptionSpec>& rKnown);

    bool has(const std::string& rOption) const { return m_aOptions.count(rOption) > 0; }
    std::string value(const std::string& rOption, const std::string& rDefault = "") const;
    // A whole number option; a usage failure when it is not one.
    long number(const std::string& rOption, long nDefault) const;

    const std::vector<std::string>& positional() const { return m_aPositional; }
    // Exactly n positional words (or at least n when bAtLeast), else a usage failure.
    void expect(std::size_t n, bool bAtLeast, const char* pUsage) const;

private:
    std::vector<std::string> m_aPositional;
    std::map<std::string, std::string> m_aOptions;
};

} // namespace vdesk

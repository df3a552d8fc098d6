// The command line: the command, its positional words and its options.
#include "Arguments.hpp"

#include <charconv>

#include "Failure.hpp"

namespace vdesk {

// Splits the words in one pass: a word is either positional, the "--" that ends the options, or an
// option looked up in rKnown by its exact name. Joined short options such as "-lh" are therefore
// unknown.
Arguments Arguments::parse(
    const std::vector<std::string>& rWords, const std::vector<OptionSpec>& rKnown)
{
    Arguments aResult;
    bool bOptionsEnded = false;
    for (std::size_t i = 0; i < rWords.size(); ++i) {
        const std::string& rWord = rWords[i];
        // A lone "-" is too short to be an option, so put can take it as standard input.
        if (bOptionsEnded || rWord.size() < 2 || rWord[0] != '-') {
            aResult.m_aPositional.push_back(rWord);
            continue;
        }
        if (rWord == "--") {
            bOptionsEnded = true;
            continue;
        }
        std::string aName = rWord;
        std::string aValue;
        bool bInlineValue = false;
        // Only long options split at "=": "--depth=3" gives the name "--depth" and the value "3",
        // and a later "=" stays in the value.
        if (auto nEquals = rWord.find('=');
            rWord.rfind("--", 0) == 0 && nEquals != std::string::npos) {
            aName = rWord.substr(0, nEquals);
            aValue = rWord.substr(nEquals + 1);
            bInlineValue = true;
        }
        const OptionSpec* pSpec = nullptr;
        for (const auto& rSpec : rKnown) {
            if (aName == rSpec.pName)
                pSpec = &rSpec;
        }
        if (!pSpec)
            throw Failure(EXIT_USAGE, "unknown option " + aName + " (see --help)");
        if (pSpec->bTakesValue && !bInlineValue) {
            if (i + 1 >= rWords.size())
                throw Failure(EXIT_USAGE, aName + " needs a value");
            // The next word is taken even when it starts with "-", so "--interval -1" reaches the
            // check of the number.
            aValue = rWords[++i];
        }
        // A repeated option keeps its last value.
        aResult.m_aOptions[aName] = aValue;
    }
    return aResult;
}

std::string Arguments::value(const std::string& rOption, const std::string& rDefault) const
{
    auto it = m_aOptions.find(rOption);
    return it == m_aOptions.end() ? rDefault : it->second;
}

long Arguments::number(const std::string& rOption, long nDefault) const
{
    if (!has(rOption))
        return nDefault;
    std::string aText = value(rOption);
    long nValue = 0;
    auto [pEnd, eError] = std::from_chars(aText.data(), aText.data() + aText.size(), nValue);
    // The whole text must be used up: "12x" stops at the x, an empty text has no digits and too
    // large a number reports an error, so each is refused like a negative one.
    if (eError != std::errc() || pEnd != aText.data() + aText.size() || nValue < 0)
        throw Failure(EXIT_USAGE, rOption + " takes a whole number, not '" + aText + "'");
    return nValue;
}

void Arguments::expect(std::size_t n, bool bAtLeast, const char* pUsage) const
{
    bool bFits = bAtLeast ? m_aPositional.size() >= n : m_aPositional.size() == n;
    if (!bFits)
        throw Failure(EXIT_USAGE, std::string("usage: vdesk ") + pUsage);
}

} // namespace vdesk

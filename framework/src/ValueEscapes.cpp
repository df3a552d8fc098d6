// The backslash escapes of values in key files and settings files.
#include <vona/ValueEscapes.hpp>

namespace com::kel::vona {

// Blanks are escaped only at the two ends, so " a b " becomes "\sa b\s". The backslash is doubled
// so that a literal backslash followed by 'n' does not come back as a line break.
std::string escapeValue(std::string_view aValue)
{
    std::string aOut;
    for (std::size_t i = 0; i < aValue.size(); ++i) {
        const char c = aValue[i];
        if (c == '\\')
            aOut += "\\\\";
        else if (c == '\n')
            aOut += "\\n";
        else if (c == '\r')
            aOut += "\\r";
        else if (c == '\t')
            aOut += "\\t";
        else if (c == ' ' && (i == 0 || i + 1 == aValue.size()))
            aOut += "\\s"; // reading drops blanks at the ends
        else
            aOut += c;
    }
    return aOut;
}

// Undoes escapeValue: whatever that function writes comes back as the original value.
std::string unescapeValue(std::string_view aValue)
{
    std::string aOut;
    for (std::size_t i = 0; i < aValue.size(); ++i) {
        const char c = aValue[i];
        // A backslash at the very end has no partner and is kept, which also keeps the read of the
        // next character in range.
        if (c != '\\' || i + 1 == aValue.size()) {
            aOut += c;
            continue;
        }
        // The increment consumes the second character, so the second half of a doubled backslash
        // cannot start another escape.
        switch (const char cNext = aValue[++i]) {
        case 'n':
            aOut += '\n';
            break;
        case 'r':
            aOut += '\r';
            break;
        case 't':
            aOut += '\t';
            break;
        case 's':
            aOut += ' ';
            break;
        case '\\':
            aOut += '\\';
            break;
        default: // not an escape: a hand-written backslash stays
            aOut += '\\';
            aOut += cNext;
        }
    }
    return aOut;
}

} // namespace com::kel::vona

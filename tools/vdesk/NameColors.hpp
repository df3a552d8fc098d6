#pragma once

#include <string>

namespace vdesk {

// The colours of names on a terminal, as ls takes them from LS_COLORS: one
// for folders (di), links (ln), other files (fi) and files by their ending
// (*.txt), GNU ls's own for folders and links when it is not set.
class NameColors {
public:
    enum class Kind { FOLDER, LINK, FILE };

    // --color=auto colours only a terminal, always any output, never none;
    // JSON is never coloured. A usage Failure for any other word.
    static void choose(const std::string& rWhen, bool bJson);
    // The shown name wrapped in its kind's colour (as it is when none).
    static std::string paint(const std::string& rShown, Kind eKind, const std::string& rName);
};

} // namespace vdesk

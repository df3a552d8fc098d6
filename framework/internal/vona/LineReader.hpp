#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace com::kel::vona {

// The lines of a text one after the other, without their '\n'. A last line without one still
// counts; an empty text has no lines. The text must outlive the reader.
class LineReader {
public:
    explicit LineReader(std::string_view aText);

    // Sets rLine to the next line; false at the end of the text.
    bool next(std::string_view& rLine);
    bool next(std::string& rLine);

private:
    std::string_view m_aText;
    std::size_t m_nNext = 0;
};

} // namespace com::kel::vona

// Splitting a text into lines.
#include <vona/LineReader.hpp>

#include <algorithm>

namespace com::kel::vona {

// Keeps a view, not a copy: the text must outlive the reader and the lines it hands out.
LineReader::LineReader(std::string_view aText)
    : m_aText(aText)
{
}

bool LineReader::next(std::string_view& rLine)
{
    if (m_nNext >= m_aText.size())
        return false;
    // "a\n\nb\n" gives "a", an empty line and "b"; the final line end starts no further line. A
    // last line without one is still returned.
    const std::size_t nEnd = std::min(m_aText.find('\n', m_nNext), m_aText.size());
    rLine = m_aText.substr(m_nNext, nEnd - m_nNext);
    m_nNext = nEnd + 1;
    return true;
}

bool LineReader::next(std::string& rLine)
{
    std::string_view aLine;
    if (!next(aLine))
        return false;
    rLine.assign(aLine);
    return true;
}

} // namespace com::kel::vona

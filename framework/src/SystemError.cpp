// Failed system calls in the system's words, rendered once.
#include <vona/SystemError.hpp>

#include <vona/ShownName.hpp>
#include <vona/TextConversion.hpp>

#include <cerrno>
#include <system_error>
#include <utility>

namespace com::kel::vona {

std::string systemErrorText(int nError)
{
    std::string aText = std::generic_category().message(nError);
    if (!aText.empty() && aText[0] >= 'A' && aText[0] <= 'Z')
        aText[0] = char(aText[0] - 'A' + 'a');
    return aText;
}

std::string quotedPath(std::string_view aPath)
{
    static const Int32 nEncoding = getSystemTextEncoding();
    const bool bPlain
        = aPath.find('\'') == std::string_view::npos && isShownPlain(aPath, nEncoding);
    return bPlain ? "'" + std::string(aPath) + "'" : escapedName(aPath, nEncoding);
}

SystemError::SystemError(int nError, std::string aOperation, std::string aPath)
    : m_nError(nError)
    , m_aOperation(std::move(aOperation))
    , m_aPath(std::move(aPath))
{
}

SystemError SystemError::fromErrno(std::string aOperation, std::string aPath)
{
    return SystemError(errno, std::move(aOperation), std::move(aPath));
}

SystemError& SystemError::withSecondPath(std::string aWord, std::string aPath)
{
    m_aSecondWord = std::move(aWord);
    m_aSecondPath = std::move(aPath);
    return *this;
}

SystemError& SystemError::withCause(std::string aCause)
{
    m_aCause = std::move(aCause);
    return *this;
}

std::string SystemError::cause() const
{
    return m_aCause.empty() ? systemErrorText(m_nError) : m_aCause;
}

std::string SystemError::text() const
{
    std::string aText = "cannot " + m_aOperation;
    if (!m_aPath.empty())
        aText += " " + quotedPath(m_aPath);
    if (!m_aSecondWord.empty())
        aText += " " + m_aSecondWord + " " + quotedPath(m_aSecondPath);
    return aText + ": " + cause();
}

} // namespace com::kel::vona

#pragma once

/// @file
/// System errors said in words.

#include <string>
#include <string_view>

namespace com::kel::vona {

/// The system's words for an error number, as a cause that follows a colon: the C library's text
/// with its first letter in lower case ("no space left on device"), never the number.
std::string systemErrorText(int nError);

/// A path as a message shows it: between single quotes ('/a/b'), or, when it holds a quote or a
/// control character, in the $'...' form with those escaped, so that no name can end its quotes
/// early or forge a line.
std::string quotedPath(std::string_view aPath);

/// A failed call on the system as a person reads it, said once: what was being done, to which
/// path, and why ("cannot remove '/a/b': permission denied"). Layers keep failures as this value
/// and render it only where it meets a person.
class SystemError {
public:
    /// nError is an errno value; aOperation what was being done, as a verb ("remove", "make the
    /// trash record"); aPath what it was done to, if anything.
    SystemError(int nError, std::string aOperation, std::string aPath = {});
    /// The same for the error errno holds now.
    static SystemError fromErrno(std::string aOperation, std::string aPath = {});

    /// A second path after a joining word: "cannot move 'a' into 'b': ...".
    SystemError& withSecondPath(std::string aWord, std::string aPath);
    /// Words for the cause where the error number alone would mislead: a working folder that is
    /// gone is "the working folder no longer exists", not "no such file or directory".
    SystemError& withCause(std::string aCause);

    int code() const { return m_nError; }
    const std::string& operation() const { return m_aOperation; }
    const std::string& path() const { return m_aPath; }
    const std::string& secondPath() const { return m_aSecondPath; }
    /// "permission denied", or the words given by withCause.
    std::string cause() const;
    /// The whole line: "cannot remove '/a/b': permission denied".
    std::string text() const;

private:
    int m_nError;
    std::string m_aOperation;
    std::string m_aPath;
    std::string m_aSecondWord;
    std::string m_aSecondPath;
    std::string m_aCause;
};

} // namespace com::kel::vona

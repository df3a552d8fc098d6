// The Unix desktop connector: titles, MIME types and icons of paths, the desktop folder, renames.
#include "UnxDesktopConnector.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/TextConversion.hpp>
#include <vona/UserPaths.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "DesktopBitmap.hpp"
#include "DesktopEntryFile.hpp"
#include "XdgPaths.hpp"

namespace com::kel::vona::hierarchy {

namespace {

// The comparison is strict and case-sensitive: "a.desktop" (9 characters) passes, while a file
// called just ".desktop" (8) does not, since nothing stands before the suffix.
bool isDesktopEntryName(std::string_view aName)
{
    constexpr std::string_view aSuffix = ".desktop";
    return aName.size() > aSuffix.size()
        && aName.compare(aName.size() - aSuffix.size(), aSuffix.size(), aSuffix) == 0;
}

using NameBuffer = std::array<char, NAME_MAX>;

// Whether one of the characters is a zero, looked for four at a time.
bool hasZero(std::u16string_view aText)
{
    // Each 16-bit lane of nFour holds one character. Taking 1 from a zero lane borrows and sets
    // its top bit, and "& ~nFour" drops lanes whose top bit was set already: 0x0000 gives 0xFFFF
    // and is caught, 0x0041 gives 0x0040 and is not, 0x8001 gives 0x8000 but is masked out. A
    // borrow may also mark the lane above a zero, which does no harm as a zero was found anyway.
    constexpr std::uint64_t nLow = 0x0001000100010001, nHigh = 0x8000800080008000;
    std::size_t i = 0;
    for (; i + 4 <= aText.size(); i += 4) {
        std::uint64_t nFour;
        // Copied rather than read through a cast pointer: the text is aligned for 16-bit
        // characters, not for a 64-bit number.
        std::memcpy(&nFour, aText.data() + i, sizeof nFour);
        if ((nFour - nLow) & ~nFour & nHigh)
            return true;
    }
    // Up to three characters are left over; i never exceeds the size, so substr cannot throw.
    return aText.substr(i).find(u'\0') != std::u16string_view::npos;
}

// The last component of an absolute path as the system's bytes, when those are its characters:
// plain ASCII in an encoding that writes ASCII as itself (in those, no other character becomes a
// "/" or a zero byte, so the component is the same in the converted path). Written to rBuffer;
// empty otherwise, and for "/".
std::string_view plainName(std::u16string_view aPath, Int32 nEncoding, NameBuffer& rBuffer)
{
    // UTF-7 writes some ASCII characters, such as "+", as a sequence of others, so the characters
    // are not the bytes there.
    if (nEncoding == VONA_TEXTENCODING_UTF7 || aPath.empty() || aPath.front() != u'/')
        return std::string_view();
    std::size_t nEnd = aPath.size();
    // "/home/" is read as "/home". For "/" nEnd drops to 0, the loop below does not run and the
    // answer is the empty view.
    while (nEnd > 0 && aPath[nEnd - 1] == u'/')
        --nEnd;
    // One pass back over the name: found, checked and copied to the buffer's end.
    std::size_t nStart = nEnd;
    std::size_t nFree = rBuffer.size();
    bool bOutside = false; // a character outside 1..0x7F, a zero among them
    for (; nStart > 0 && aPath[nStart - 1] != u'/' && nFree > 0; --nStart) {
        // Taking 1 first lets one comparison refuse both ends: zero wraps to 0xFFFF, 0x80 becomes
        // 0x7F and is refused, 0x7F becomes 0x7E and passes.
        bOutside |= static_cast<char16_t>(aPath[nStart - 1] - 1) >= 0x7F;
        rBuffer[--nFree] = static_cast<char>(aPath[nStart - 1]);
    }
    // The middle test is true when the buffer filled up before a "/" was reached. The folder part
    // is searched for a zero too, because absolutePath refuses a zero anywhere in a path and both
    // ways must agree.
    if (bOutside || (nStart > 0 && aPath[nStart - 1] != u'/') || hasZero(aPath.substr(0, nStart)))
        return std::string_view(); // not plain, or longer than a name can be
    // The view points into the caller's buffer and is good only as long as that is. With a buffer
    // of 255 bytes, "a.txt" lies at 250 to 254.
    return std::string_view(rBuffer.data() + nFree, rBuffer.size() - nFree);
}

// Absolute paths without trailing slashes ("/" stays "/"); empty for anything else.
std::string absolutePath(std::string aPath)
{
    // A zero would end the path early in system calls that take a C string, which would then work
    // on another file.
    if (aPath.empty() || aPath.front() != '/' || aPath.find('\0') != std::string::npos)
        return std::string();
    // Stopping at one character keeps the root: "//" becomes "/", "/a//" becomes "/a".
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.pop_back();
    return aPath;
}

bool isAcceptableName(const std::string& rName)
{
    // The length 2 is needed: without it the literal would end at its zero and only "/" would be
    // looked for. A "/" or ".." would let a rename leave the folder.
    return !rName.empty() && rName != "." && rName != ".."
        && rName.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

} // namespace

// Members are initialised in the order the class declares them, so m_aSession has to be declared
// before m_nEncoding, which reads it.
UnxDesktopConnector::UnxDesktopConnector(
    const UnxDesktopEnvironment& rEnvironment, std::shared_ptr<TypeTexts> pTypeTexts)
    : m_aEnvironment(rEnvironment)
    , m_aSession(sessionOf(rEnvironment))
    , m_nEncoding(m_aSession.nEncoding)
    , m_pTypeTexts(std::move(pTypeTexts))
{
}

Any UnxDesktopConnector::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XUnxDesktopConnector*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

UnxDesktopEnvironment UnxDesktopConnector::getEnvironment()
{
    std::lock_guard aGuard(m_aMutex);
    return m_aEnvironment;
}

void UnxDesktopConnector::setEnvironment(const UnxDesktopEnvironment& rEnvironment)
{
    // Worked out before locking, so the mutex is held just for the assignments. Environment and
    // session change under one lock, so no caller of session() gets the language of one and the
    // encoding of another.
    Session aSession = sessionOf(rEnvironment);
    std::lock_guard aGuard(m_aMutex);
    m_aEnvironment = rEnvironment;
    m_aSession = std::move(aSession);
    m_nEncoding.store(m_aSession.nEncoding, std::memory_order_relaxed);
}

UnxDesktopConnector::Session UnxDesktopConnector::sessionOf(
    const UnxDesktopEnvironment& rEnvironment)
{
    return Session { toAscii(rEnvironment.lang), rEnvironment.encoding };
}

UnxDesktopConnector::Session UnxDesktopConnector::session()
{
    // A copy, so that a call keeps one language and encoding to its end even if setEnvironment
    // runs meanwhile.
    std::lock_guard aGuard(m_aMutex);
    return m_aSession;
}

// Relaxed order is enough: the number stands alone and no other data is read on the strength of
// it.
Int32 UnxDesktopConnector::encoding() { return m_nEncoding.load(std::memory_order_relaxed); }

std::string UnxDesktopConnector::toSystem(const String& rText, const Session& rSession) const
{
    return convertUnicodeToText(rText, rSession.nEncoding, VONA_UNICODETOTEXT_FLAGS);
}

String UnxDesktopConnector::fromSystem(const std::string& rText, const Session& rSession) const
{
    return convertTextToUnicode(rText, rSession.nEncoding, VONA_TEXTTOUNICODE_FLAGS);
}

String UnxDesktopConnector::getHomeDirectory()
{
    return fromSystem(UserPaths::home().value_or(std::string()), session());
}

Sequence<DesktopEntry> UnxDesktopConnector::scanDesktopDirectory(const String& dir)
{
    const Session aSession = session();
    const std::string aFolder = dir.empty() ? absolutePath(XdgPaths::desktopDirectory())
                                            : absolutePath(toSystem(dir, aSession));
    std::vector<std::string> aNames;
    if (aFolder.empty() || file_helper::readDirectory(aFolder, aNames) != 0)
        return Sequence<DesktopEntry>();
    std::vector<DesktopEntry> aEntries;
    for (const std::string& rName : aNames) {
        if (rName.front() == '.')
            continue;
        std::string aPath = joinPath(aFolder, rName);
        DesktopEntry aEntry;
        aEntry.filename = fromSystem(aPath, aSession);
        // -1 has every flag set, so all texts are filled. The result is not checked: a file that
        // vanished since the folder was read still gets an entry, with no status.
        fillInfoOf(aEntry, aPath, -1, aSession);
        aEntries.push_back(std::move(aEntry));
    }
    return Sequence<DesktopEntry>(std::move(aEntries));
}

Int32 UnxDesktopConnector::getFileInfo(DesktopEntry& file, Int32 flags)
{
    const Session aSession = session();
    const std::string aPath = absolutePath(toSystem(file.filename, aSession));
    return aPath.empty() ? 0 : fillInfoOf(file, aPath, flags, aSession);
}

Int32 UnxDesktopConnector::getFileInfoWithStatus(
    DesktopEntry& file, Int32 flags, const struct stat& status)
{
    // Most files of a listing: the texts come from the name alone, without converting the path.
    const Int32 nEncoding = encoding();
    NameBuffer aBuffer;
    const std::string_view aName = plainName(file.filename, nEncoding, aBuffer);
    // The title of a regular ".desktop" file comes from its content, which needs the full path, so
    // it takes the slower way below, as do "/" and names that are not plain ASCII.
    if (!aName.empty()
        && !((flags & INFO_TITLE) && S_ISREG(status.st_mode) && isDesktopEntryName(aName))) {
        Int32 nFilled = fillTypeTexts(file, aName, &status, flags, nEncoding);
        if (flags & INFO_TITLE) {
            // In the title's own room: assigning from bytes would build a text first.
            file.title.resize(aName.size());
            // Bytes 1 to 0x7F have the same value as UTF-16 characters, so widening each is the
            // whole conversion.
            std::copy(aName.begin(), aName.end(), file.title.begin());
            nFilled |= INFO_TITLE;
        }
        return nFilled;
    }
    const Session aSession = session();
    const std::string aPath = absolutePath(toSystem(file.filename, aSession));
    return aPath.empty() ? 0 : fillInfo(file, aPath, &status, flags, aSession);
}

Int32 UnxDesktopConnector::fillInfoOf(
    DesktopEntry& rFile, const std::string& rPath, Int32 nFlags, const Session& rSession)
{
    struct stat aStat { };
    // lstat describes a link itself, so a dangling link still exists here. A missing file goes on
    // with a null status and is typed without it.
    const bool bExists = ::lstat(rPath.c_str(), &aStat) == 0;
    return fillInfo(rFile, rPath, bExists ? &aStat : nullptr, nFlags, rSession);
}

Int32 UnxDesktopConnector::fillInfo(DesktopEntry& rFile, const std::string& rPath,
    const struct stat* pStat, Int32 nFlags, const Session& rSession)
{
    // The root keeps "/" as its name, which fillTypeTexts tests for; no other file can have that
    // name.
    const std::string aName = rPath == "/" ? rPath : basenameOf(rPath);
    Int32 nFilled = fillTypeTexts(rFile, aName, pStat, nFlags, rSession.nEncoding);
    if (nFlags & INFO_TITLE) {
        std::optional<std::string> aEntryName;
        if (pStat && S_ISREG(pStat->st_mode) && isDesktopEntryName(aName))
            aEntryName = DesktopEntryFile::readName(rPath, rSession.aLang);
        rFile.title = aEntryName
            ? convertTextToUnicode(*aEntryName, VONA_TEXTENCODING_UTF8, VONA_TEXTTOUNICODE_FLAGS)
            : fromSystem(aName, rSession);
        nFilled |= INFO_TITLE;
    }
    return nFilled;
}

Int32 UnxDesktopConnector::fillTypeTexts(DesktopEntry& rFile, std::string_view aName,
    const struct stat* pStat, Int32 nFlags, Int32 nEncoding)
{
    if (!(nFlags & (INFO_MIMETYPE | INFO_ICONS)))
        return 0;
    const MimeDatabase& rDatabase = m_pTypeTexts->database();
    const MimeDatabase::Type& rType
        = aName == "/" ? rDatabase.fixedType("inode/directory") : rDatabase.typeOf(aName, pStat);
    Int32 nFilled = 0;
    if (nFlags & INFO_MIMETYPE) {
        rFile.mimetype = rType.second;
        nFilled |= INFO_MIMETYPE;
    }
    if (nFlags & INFO_ICONS) {
        // The reference stays good without the lock: entries are added to that map but not
        // removed, and growing it does not move them.
        const TypeTexts::Icons& rIcons = m_pTypeTexts->icons(rType.first);
        rFile.iconfile = convertTextToUnicode(rIcons.aLarge, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
        rFile.smalliconfile
            = convertTextToUnicode(rIcons.aSmall, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
        nFilled |= INFO_ICONS;
    }
    return nFilled;
}

Int32 UnxDesktopConnector::setFileInfo(DesktopEntry& file, Int32 flags)
{
    if (!(flags & FileInfoResult::APPLIED))
        return 0;
    const Session aSession = session();
    const std::string aPath = absolutePath(toSystem(file.filename, aSession));
    struct stat aStat { };
    if (aPath.empty() || aPath == "/" || ::lstat(aPath.c_str(), &aStat) != 0)
        return 0;
    // A ".desktop" file whose name cannot be read is not refused but falls through to an ordinary
    // rename.
    if (S_ISREG(aStat.st_mode) && isDesktopEntryName(basenameOf(aPath))
        && DesktopEntryFile::readName(aPath, aSession.aLang)) {
        const std::string aTitle = toUtf8(file.title);
        if (aTitle.empty() || !DesktopEntryFile::writeName(aPath, aSession.aLang, aTitle))
            return 0;
        // Reads the title back, so the caller sees what the file now gives for this language.
        fillInfoOf(file, aPath, INFO_TITLE, aSession);
        return FileInfoResult::APPLIED;
    }
    return renameTo(file, aPath, aSession);
}

Int32 UnxDesktopConnector::renameTo(
    DesktopEntry& rFile, const std::string& rPath, const Session& rSession)
{
    const std::string aName = toSystem(rFile.title, rSession);
    if (!isAcceptableName(aName))
        return 0;
    // Nothing to move: the answer is APPLIED without RENAMED, and the filename stays as it was.
    if (aName == basenameOf(rPath)) {
        rFile.title = fromSystem(aName, rSession);
        return FileInfoResult::APPLIED;
    }
    const std::string aNewPath = joinPath(dirnameOf(rPath), aName);
    if (file_helper::movePath(aNewPath, rPath) != 0)
        return 0;
    // Changed only once the move has succeeded; after a failure the caller's entry is as it was
    // passed in.
    rFile.filename = fromSystem(aNewPath, rSession);
    rFile.title = fromSystem(aName, rSession);
    return FileInfoResult::APPLIED | FileInfoResult::RENAMED;
}

Reference<awt::XBitmap> UnxDesktopConnector::getBitmap(const String& file)
{
    const std::string aPath = absolutePath(toSystem(file, session()));
    if (aPath.empty())
        return Reference<awt::XBitmap>();
    std::optional<PngImage> aImage = PngImage::load(aPath);
    return aImage ? Reference<awt::XBitmap>(new DesktopBitmap(*aImage)) : Reference<awt::XBitmap>();
}

} // namespace com::kel::vona::hierarchy

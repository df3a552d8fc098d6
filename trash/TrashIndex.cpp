// Reading and writing the trash index: bounded, in one pass, compatible with the first form.
#include "TrashIndex.hpp"

#include <vona/FileReplacement.hpp>

#include <vona/BoundedReader.hpp>
#include <vona/Errno.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/LineReader.hpp>
#include <vona/Path.hpp>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

// Encodes just the bytes that would break a line of tab-separated fields, and "%" itself so that
// unescape can reverse it. A path "/a", tab, "b%" becomes "/a%09b%25"; other bytes, those above
// 127 included, pass unchanged.
std::string escape(const std::string& rPath)
{
    static const char* const pHex = "0123456789ABCDEF";
    std::string aOut;
    for (char c : rPath) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            aOut += '%';
            aOut += pHex[(unsigned char)c >> 4];
            aOut += pHex[(unsigned char)c & 15];
        } else {
            aOut += c;
        }
    }
    return aOut;
}

// Takes upper case only, the form escape writes, so "%0a" in a line stays plain text.
int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The reverse of escape; a "%" without two hex digits stands for itself.
std::string unescape(const std::string& rText)
{
    if (rText.find('%') == std::string::npos)
        return rText;
    std::string aOut;
    for (std::size_t i = 0; i < rText.size(); ++i) {
        // The bound leaves room for both digits, so a "%2" at the very end is kept as text. For
        // "%09" the values 0 and 9 give a tab, and i moves past three characters in all.
        int nHigh = i + 2 < rText.size() ? hexDigit(rText[i + 1]) : -1;
        int nLow = nHigh >= 0 ? hexDigit(rText[i + 2]) : -1;
        if (rText[i] == '%' && nLow >= 0) {
            aOut += char(nHigh * 16 + nLow);
            i += 2;
        } else {
            aOut += rText[i];
        }
    }
    return aOut;
}

// The days from 1970-01-01 to a day of the Gregorian calendar (month 1 to 12), as timegm
// counts them, a day past its month's end included.
long long daysSinceEpoch(int nYear, int nMonth, int nDay)
{
    // Years are counted from March, so that a leap day is the last day of its year and shifts no
    // later month. For 1970-01-01 this gives year 1969, era 4, year of era 369 and day of year
    // 306, hence day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    nYear -= nMonth <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: January of year
    // 0 becomes year -1, which must fall in era -1 as year 399 of it.
    const int nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const int nYearOfEra = nYear - nEra * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const int nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    return nEra * 146097LL + nDayOfEra - 719468;
}

// The form formatUtc writes, read field by field: an index holds one per entry, and the
// general parser took a tenth of reading a large one.
bool parseWrittenUtc(const std::string& rText, std::time_t& rTime)
{
    auto number = [&](std::size_t nAt, std::size_t nDigits, int& rValue) {
        rValue = 0;
        for (std::size_t i = nAt; i < nAt + nDigits; ++i) {
            if (rText[i] < '0' || rText[i] > '9')
                return false;
            rValue = rValue * 10 + (rText[i] - '0');
        }
        return true;
    };
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    // The length is tested first, since the fixed positions read after it, in number as well, are
    // in range only for 20 characters.
    bool bForm = rText.size() == 20 && rText[4] == '-' && rText[7] == '-' && rText[10] == 'T'
        && rText[13] == ':' && rText[16] == ':' && rText[19] == 'Z' && number(0, 4, nYear)
        && number(5, 2, nMonth) && number(8, 2, nDay) && number(11, 2, nHour)
        && number(14, 2, nMinute) && number(17, 2, nSecond);
    // Days up to 31 pass for every month, and daysSinceEpoch carries the surplus over into the
    // next month. A second of 60 fails here and is left to the general parser.
    if (!bForm || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59
        || nSecond > 59)
        return false;
    rTime = std::time_t(
        daysSinceEpoch(nYear, nMonth, nDay) * 86400 + nHour * 3600 + nMinute * 60 + nSecond);
    return true;
}

// Falls back to strptime for times the fixed form refuses, such as ones without leading zeros.
// Text left over after the "Z" makes the field invalid.
bool parseUtc(const std::string& rText, std::time_t& rTime)
{
    if (parseWrittenUtc(rText, rTime))
        return true;
    struct tm aTime { };
    const char* pEnd = ::strptime(rText.c_str(), "%Y-%m-%dT%H:%M:%SZ", &aTime);
    if (!pEnd || *pEnd)
        return false;
    rTime = ::timegm(&aTime);
    return true;
}

// Splits at the raw tabs before unescaping, so a tab written as %09 inside a path does not start a
// new field. The result has at least one field: an empty line gives a single empty one.
std::vector<std::string> fields(const std::string& rLine)
{
    std::vector<std::string> aFields;
    std::size_t nStart = 0;
    for (;;) {
        std::size_t nTab = rLine.find('\t', nStart);
        aFields.push_back(unescape(rLine.substr(nStart, nTab - nStart)));
        if (nTab == std::string::npos)
            return aFields;
        nStart = nTab + 1;
    }
}

// Absolute, without "." or ".." parts, doubled or trailing slashes, or NUL bytes.
bool isNormal(const std::string& rPath)
{
    // System calls take C strings and would stop at a NUL, acting on a shorter path than the one
    // checked here.
    return !rPath.empty() && rPath[0] == '/' && rPath.find('\0') == std::string::npos
        && normalizePath(rPath) == rPath;
}

// Operations' lock files have this form; an index line names nothing else.
bool isOperationName(const std::string& rName)
{
    // The journal opens and unlinks this name inside the trash directory, so the exact length and
    // the digits-only tail keep a line from leading it to another file.
    static const std::string aPrefix = ".vona-trash-op-";
    if (rName.size() != aPrefix.size() + 16 || rName.compare(0, aPrefix.size(), aPrefix) != 0)
        return false;
    return rName.find_first_not_of("0123456789abcdef", aPrefix.size()) == std::string::npos;
}

using State = TrashEntry::State;

// Used in both directions, by actionState for reading and actionName for writing, so that an
// intent is read back as the state it was written for.
const std::pair<const char*, State> aActions[] = { { "trash", State::TRASHING },
    { "trash-copy", State::TRASHING_BY_COPY }, { "restore", State::RESTORING },
    { "restore-copy", State::RESTORING_BY_COPY }, { "purge", State::PURGING } };

bool actionState(const std::string& rName, State& rState)
{
    for (const auto& [pName, eState] : aActions)
        if (rName == pName) {
            rState = eState;
            return true;
        }
    return false;
}

std::string actionName(State eState)
{
    for (const auto& [pName, eAction] : aActions)
        if (eAction == eState)
            return pName;
    return {};
}

// Keeps the raw line, which lines() writes back unchanged. With an empty rLine the entry is still
// reported, but vanishes from the index at the next whole write.
TrashEntry damaged(const std::string& rLine)
{
    TrashEntry aEntry;
    aEntry.eState = TrashEntry::State::DAMAGED;
    aEntry.aLine = rLine;
    aEntry.aWhy = "the line of the trash index is not a valid entry";
    return aEntry;
}

} // namespace

TrashIndex::TrashIndex(std::string aTrashDirectory)
    : m_aDirectory(std::move(aTrashDirectory))
{
}

std::string TrashIndex::formatUtc(std::time_t nTime)
{
    struct tm aTime;
    char aText[32];
    ::gmtime_r(&nTime, &aTime);
    std::strftime(aText, sizeof aText, "%Y-%m-%dT%H:%M:%SZ", &aTime);
    return aText;
}

// rTrashPath must begin with the trash directory, as isInside ensures. With the directory
// "/vol/trash", the item "/vol/trash/home/a" came from "/home/a".
std::string TrashIndex::defaultOriginal(const std::string& rTrashPath) const
{
    return rTrashPath.substr(m_aDirectory.size());
}

// The byte after the directory must be a slash, else "/trash2/a" would count as inside "/trash".
// The directory itself is not inside.
bool TrashIndex::isInside(const std::string& rPath) const
{
    if (!isNormal(rPath) || rPath.size() <= m_aDirectory.size() + 1
        || rPath.compare(0, m_aDirectory.size(), m_aDirectory) != 0
        || rPath[m_aDirectory.size()] != '/')
        return false;
    // The trash's own files are never items.
    return rPath.compare(m_aDirectory.size() + 1, 12, ".vona-trash-") != 0;
}

// An absolute path would make the *at calls ignore the folder descriptor, so the bare name is used
// once there is one.
std::string TrashIndex::atName() const { return m_nFolder == AT_FDCWD ? path() : NAME; }

// Keeps the entries in file order, on which the journal relies to tell an item's latest entry, and
// notes each one's offset and length so that an operation can later overwrite just that stretch.
int TrashIndex::read(std::vector<TrashEntry>& rEntries, std::size_t* pBlankLines) const
{
    rEntries.clear();
    if (pBlankLines)
        *pBlankLines = 0;
    std::string aText;
    int nError
        = BoundedReader::read(m_nFolder, atName(), aText, MAX_SIZE, BoundedReader::Links::Refuse);
    if (nError == ENOENT)
        return 0;
    // EFBIG does not stop here: the lines in aText are still parsed, and the error is returned
    // along with them.
    if (nError && nError != EFBIG)
        return nError;
    std::string_view aLine;
    for (LineReader aLines(aText); aLines.next(aLine);) {
        // A line over the bound is never looked into, nor kept.
        TrashEntry aEntry = aLine.size() > MAX_LINE ? damaged({}) : parse(std::string(aLine));
        aEntry.nIndexAt = aLine.data() - aText.data();
        // Counts the line end too, except for a last line that has none: at offset 90 of 100
        // bytes, a line of 10 gets min(11, 10) = 10.
        aEntry.nIndexLength
            = std::min(aLine.size() + 1, aText.size() - std::size_t(aEntry.nIndexAt));
        // A finished entry with an operation field is the mark parse gives an "original" note,
        // which is merged rather than listed. An empty line parses as damaged, so it must be
        // sorted out before it is taken for an entry.
        if (aEntry.eState == TrashEntry::State::DONE && !aEntry.aOperation.empty())
            attachOriginal(rEntries, aEntry);
        else if (!aLine.empty())
            rEntries.push_back(std::move(aEntry));
        else if (pBlankLines)
            ++*pBlankLines;
        if (!rEntries.empty() && rEntries.back().eState == TrashEntry::State::DAMAGED)
            rEntries.back().aRecord = path();
    }
    // What lies beyond the bound is one damaged entry.
    if (nError == EFBIG) {
        rEntries.push_back(damaged({}));
        rEntries.back().aRecord = path();
    }
    return nError;
}

// The number of fields and the first word choose the form. A check that fails after some fields
// were filled in does no harm, since damaged() starts from a fresh entry.
TrashEntry TrashIndex::parse(const std::string& rLine) const
{
    std::vector<std::string> aFields = fields(rLine);
    TrashEntry aEntry;
    if (aFields.size() == 2 && parseUtc(aFields[0], aEntry.nTime) && isInside(aFields[1])) {
        aEntry.aTrashPath = aFields[1];
        aEntry.aOriginalPath = defaultOriginal(aEntry.aTrashPath);
        return aEntry;
    }
    if (aFields.size() == 3 && aFields[0] == "original" && isInside(aFields[1])
        && isNormal(aFields[2])) {
        // A note for the finished entry before it; marked by the operation field.
        aEntry.aTrashPath = aFields[1];
        aEntry.aOriginalPath = aFields[2];
        aEntry.aOperation = "original";
        return aEntry;
    }
    if (aFields.size() == 6 && aFields[0] == "pending" && isOperationName(aFields[1])
        && actionState(aFields[2], aEntry.eState) && parseUtc(aFields[3], aEntry.nTime)
        && isInside(aFields[4]) && isNormal(aFields[5])) {
        aEntry.aOperation = aFields[1];
        aEntry.aTrashPath = aFields[4];
        aEntry.aOriginalPath = aFields[5];
        return aEntry;
    }
    return damaged(rLine);
}

// A note counts only when the last entry read is the finished one of the same trash path. Any
// other becomes a damaged entry, its line rebuilt from the parsed fields.
void TrashIndex::attachOriginal(std::vector<TrashEntry>& rEntries, const TrashEntry& rNote) const
{
    if (!rEntries.empty() && rEntries.back().eState == TrashEntry::State::DONE
        && rEntries.back().aTrashPath == rNote.aTrashPath) {
        TrashEntry& rEntry = rEntries.back();
        rEntry.aOriginalPath = rNote.aOriginalPath;
        // Stretches the entry over its note, so that blanking it removes both lines: an entry at
        // 100 with a note of 70 bytes at 150 gets the length 150 + 70 - 100 = 120.
        rEntry.nIndexLength = rNote.nIndexAt + rNote.nIndexLength - rEntry.nIndexAt;
    } else
        rEntries.push_back(
            damaged("original\t" + escape(rNote.aTrashPath) + "\t" + escape(rNote.aOriginalPath)));
}

// May return one line, two, or nothing. Every line ends with a line end, so results can be joined
// or padded with empty lines.
std::string TrashIndex::lines(const TrashEntry& rEntry, bool bNoteOriginal) const
{
    switch (rEntry.eState) {
    case TrashEntry::State::DONE: {
        std::string aText = formatUtc(rEntry.nTime) + "\t" + escape(rEntry.aTrashPath) + "\n";
        if (bNoteOriginal || rEntry.aOriginalPath != defaultOriginal(rEntry.aTrashPath))
            aText += "original\t" + escape(rEntry.aTrashPath) + "\t" + escape(rEntry.aOriginalPath)
                + "\n";
        return aText;
    }
    case TrashEntry::State::FOUND:
        return {};
    case TrashEntry::State::TRASHING:
    case TrashEntry::State::TRASHING_BY_COPY:
    case TrashEntry::State::RESTORING:
    case TrashEntry::State::RESTORING_BY_COPY:
    case TrashEntry::State::PURGING:
        return "pending\t" + rEntry.aOperation + "\t" + actionName(rEntry.eState) + "\t"
            + formatUtc(rEntry.nTime) + "\t" + escape(rEntry.aTrashPath) + "\t"
            + escape(rEntry.aOriginalPath) + "\n";
    case TrashEntry::State::DAMAGED:
        // Kept for whoever looks into it, unless it was too long to hold.
        return rEntry.aLine.empty() ? std::string() : rEntry.aLine + "\n";
    }
    return {};
}

// Leaves out the empty lines and whatever lines() gives no text for. Offsets taken from an earlier
// read do not describe the new file.
int TrashIndex::write(const std::vector<TrashEntry>& rEntries) const
{
    std::string aText;
    for (const TrashEntry& rEntry : rEntries)
        aText += lines(rEntry);
    return replaceFileAt(m_nFolder, atName(), aText, 0600);
}

int TrashIndex::append(const std::string& rText, long long& rOffset) const
{
    FileDescriptor aIndex(::openat(
        m_nFolder, atName().c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat aStatus;
    if (!aIndex.valid() || ::fstat(aIndex.get(), &aStatus) != 0)
        return errno;
    if (!S_ISREG(aStatus.st_mode))
        return EINVAL;
    // A line a killed writer left unended must not run into this one.
    char cLast = '\n';
    if (aStatus.st_size > 0 && ::pread(aIndex.get(), &cLast, 1, aStatus.st_size - 1) != 1)
        return errno ? errno : EIO;
    // Killed midway, such a write leaves at most some of the empty lines before rText.
    long long nAt = aStatus.st_size + (cLast == '\n' ? 0 : 1);
    // Moves the start to the next page when the text would cross into it: 200 bytes at 4000 would
    // reach 4199, so they start at 4096, after 96 line ends. When the old last line is unended,
    // the first of these ends it.
    if (!isWithinOnePage(nAt, rText.size()))
        nAt += (long long)MAX_IN_PLACE - nAt % (long long)MAX_IN_PLACE;
    std::string aText(std::size_t(nAt - aStatus.st_size), '\n');
    aText += rText;
    int nError = writeAll(aIndex.get(), aText.data(), aText.size());
    if (!nError && ::fdatasync(aIndex.get()) != 0)
        nError = errno;
    if (nError) {
        (void)retryOnInterrupt(::ftruncate, aIndex.get(), aStatus.st_size);
        return nError;
    }
    // Set only on success, so after a failure the caller's offset still says that nothing was
    // appended.
    rOffset = nAt;
    return 0;
}

namespace {

std::string bytesAt(int nFd, long long nOffset, std::size_t nLength)
{
    std::string aThere(nLength, '\0');
    ssize_t nRead = ::pread(nFd, aThere.data(), aThere.size(), nOffset);
    return nRead >= 0 && (std::size_t)nRead == nLength ? aThere : std::string();
}

// A short or failed read yields an empty string, which differs from any text that is not empty. An
// empty rText would match even then, so callers must rule it out where it matters.
bool holdsAt(int nFd, long long nOffset, const std::string& rText)
{
    return bytesAt(nFd, nOffset, rText.size()) == rText;
}

} // namespace

// Opens the index anew for each call, because a whole write puts another file under the name.
bool TrashIndex::holds(long long nOffset, const std::string& rText) const
{
    FileDescriptor aIndex(::openat(m_nFolder, atName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return aIndex.valid() && holdsAt(aIndex.get(), nOffset, rText);
}

std::string TrashIndex::textAt(long long nOffset, std::size_t nLength) const
{
    FileDescriptor aIndex(::openat(m_nFolder, atName().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return aIndex.valid() ? bytesAt(aIndex.get(), nOffset, nLength) : std::string();
}

// The journal compares this with the end of an intent to see whether anything was appended after
// it.
long long TrashIndex::size() const
{
    struct stat aStatus;
    return ::fstatat(m_nFolder, atName().c_str(), &aStatus, AT_SYMLINK_NOFOLLOW) == 0
        ? aStatus.st_size
        : -1;
}

// Comparing and writing are two steps, so the caller must hold the lock on the trash directory. A
// missing index counts as changed and gives ESTALE, which sends the journal to its full reading of
// the entries.
int TrashIndex::overwrite(long long nOffset, const std::string& rOld, const std::string& rNew) const
{
    // Opened without O_APPEND, as on Linux pwrite would otherwise add at the end whatever the
    // offset.
    FileDescriptor aIndex(::openat(m_nFolder, atName().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!aIndex.valid())
        return errno == ENOENT ? ESTALE : errno;
    if (!holdsAt(aIndex.get(), nOffset, rOld))
        return ESTALE;
    ssize_t nWritten = ::pwrite(aIndex.get(), rNew.data(), rNew.size(), nOffset);
    // A short write sets no errno, so it is reported as a full disk.
    if (nWritten < 0 || (std::size_t)nWritten != rNew.size())
        return nWritten < 0 ? errno : ENOSPC;
    return ::fdatasync(aIndex.get()) == 0 ? 0 : errno;
}

} // namespace com::kel::vona

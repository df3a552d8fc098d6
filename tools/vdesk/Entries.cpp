// What a listing shows of one content, read with one property task.
#include "Entries.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "ChildCollector.hpp"
#include "EventPrinter.hpp"
#include "Failure.hpp"
#include "NameColors.hpp"
#include "Text.hpp"
#include "Values.hpp"
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// A name shown in the colour of the entry's kind, when colours are on.
std::string paintedName(const Entry& rEntry, const std::string& rName)
{
    const NameColors::Kind eKind = rEntry.isLink() ? NameColors::Kind::LINK
        : rEntry.bFolder                           ? NameColors::Kind::FOLDER
                                                   : NameColors::Kind::FILE;
    return NameColors::paint(shownName(rName), eKind, rName);
}

// A target outweighs the folder flag: a link to a folder is listed as "link", not as "folder".
const char* kindOf(const Entry& rEntry)
{
    if (!rEntry.aTarget.empty())
        return rEntry.isLink() ? "link" : "url";
    return rEntry.bFolder ? "folder" : "file";
}

} // namespace

// Divides by 1024 until the number is below 1024 or the units run out. 1536 gives "1.5 KiB";
// 1048576 is 1024 KiB after the first division, so it is divided once more and gives "1.0 MiB".
std::string humanSize(Int64 nSize)
{
    if (nSize < 1024)
        return std::to_string(nSize);
    static const char* const aUnits[] = { "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };
    double fSize = double(nSize);
    std::size_t nUnit = 0;
    for (fSize /= 1024; fSize >= 1024 && nUnit + 1 < std::size(aUnits); ++nUnit)
        fSize /= 1024;
    char aText[32];
    std::snprintf(aText, sizeof aText, "%.1f %s", fSize, aUnits[nUnit]);
    return aText;
}

std::string sizeWithUnit(Int64 nSize) { return humanSize(nSize) + (nSize < 1024 ? " B" : ""); }

namespace {

// What an entry shows, in the order in which it is asked for.
enum EntryField {
    // The values index aFieldNames, so both lists must keep the same order. FIELD_COUNT is also
    // the answer for a name that is not among them.
    TITLE,
    IS_FOLDER,
    IS_DOCUMENT,
    DATE_MODIFIED,
    IS_READONLY,
    IS_HIDDEN,
    TARGET_URL,
    SIZE,
    FIELD_COUNT
};
constexpr std::u16string_view aFieldNames[FIELD_COUNT] = { u"Title", u"IsFolder", u"IsDocument",
    u"DateModified", u"IsReadonly", u"IsHidden", u"targetURL", u"Size" };

// The request of every entry read. The provider answers with the handle that
// each name stands for; later requests carry those handles, which spares it a
// name lookup for every property of every child of a listing.
class EntryRequest {
public:
    // The first request goes by name alone, with -1 in place of the handles not yet known.
    EntryRequest()
    {
        std::vector<beans::PropertyValue> aValues;
        for (std::u16string_view aName : aFieldNames)
            aValues.push_back(beans::PropertyValue {
                String(aName), -1, Any(), beans::PropertyState::DIRECT_VALUE });
        m_aRequest = Sequence<beans::PropertyValue>(std::move(aValues));
    }

    // Once the handles are learned the request no longer changes, and the
    // threads that read entries take it without the lock.
    Sequence<beans::PropertyValue> get() const
    {
        // Pairs with the release store in learnHandles: a thread that sees the flag set also sees
        // the finished request.
        if (m_bLearned.load(std::memory_order_acquire))
            return m_aRequest;
        std::lock_guard aGuard(m_aMutex);
        return m_aRequest;
    }

    void learnHandles(const Sequence<ucb::PropertyValueInfo>& rAnswer)
    {
        if (m_bLearned.load(std::memory_order_acquire))
            return;
        std::lock_guard aGuard(m_aMutex);
        // Another thread may have learned the handles while this one waited for the lock. An
        // answer of another length cannot be matched place by place, so the request stays as it is
        // and a later answer is tried.
        if (m_bLearned.load(std::memory_order_relaxed) || rAnswer.size() != m_aRequest.size())
            return;
        std::vector<beans::PropertyValue> aValues(m_aRequest.begin(), m_aRequest.end());
        for (std::size_t i = 0; i < aValues.size(); ++i) {
            // A handle is taken only where the name agrees; elsewhere the request goes on asking
            // by name.
            if (rAnswer[Int32(i)].Name == aValues[i].Name)
                aValues[i].Handle = rAnswer[Int32(i)].Handle;
        }
        m_aRequest = Sequence<beans::PropertyValue>(std::move(aValues));
        // Must come after the assignment, since readers skip the lock as soon as the flag is set.
        m_bLearned.store(true, std::memory_order_release);
    }

private:
    mutable std::mutex m_aMutex;
    Sequence<beans::PropertyValue> m_aRequest;
    std::atomic<bool> m_bLearned = false;
};

// Compared as memory: the string's own comparison goes character by
// character, and every entry of a listing compares eight names.
bool isFieldName(const String& rName, std::u16string_view aFieldName)
{
    return rName.size() == aFieldName.size()
        && std::memcmp(rName.data(), aFieldName.data(), rName.size() * sizeof(char16_t)) == 0;
}

// The field an answer is for: its place in the request, else its name.
int fieldOf(const ucb::PropertyValueInfo& rValue, std::size_t nPlace)
{
    if (nPlace < FIELD_COUNT && isFieldName(rValue.Name, aFieldNames[nPlace]))
        return int(nPlace);
    for (int nField = 0; nField < FIELD_COUNT; ++nField)
        if (isFieldName(rValue.Name, aFieldNames[nField]))
            return nField;
    return FIELD_COUNT;
}

void takeValue(Entry& rEntry, int nField, const Any& rValue)
{
    Int64 nSize = 0;
    switch (nField) {
    case TITLE:
        rValue.get(rEntry.aTitle);
        break;
    case IS_FOLDER:
        rValue.get(rEntry.bFolder);
        break;
    case IS_DOCUMENT:
        rValue.get(rEntry.bDocument);
        break;
    case DATE_MODIFIED:
        // Kept as it came, so that a value that is no date can still be shown.
        rEntry.aModified = rValue;
        break;
    case IS_READONLY:
        rValue.get(rEntry.bReadonly);
        break;
    case IS_HIDDEN:
        rValue.get(rEntry.bHidden);
        break;
    case TARGET_URL:
        rValue.get(rEntry.aTarget);
        break;
    case SIZE:
        // The size is set only when a number was read; otherwise it stays unset and is not
        // mistaken for 0.
        if (rValue.get(nSize))
            rEntry.nSize = nSize;
        break;
    default:
        break;
    }
}

// A date, as jsonValue writes it, without trying the other kinds of value first.
void appendModified(std::string& rOut, const Any& rModified)
{
    util::DateTime aDate;
    if (!rModified.get(aDate)) {
        rOut += jsonValue(rModified);
        return;
    }
    rOut += '"';
    appendIsoDate(rOut, aDate);
    rOut += '"';
}

void appendNumber(std::string& rOut, Int64 nNumber)
{
    // The longest Int64 takes 20 characters with its sign, so the conversion cannot run out of
    // room.
    char aDigits[24];
    rOut.append(aDigits, std::to_chars(aDigits, std::end(aDigits), nNumber).ptr);
}

// Spaces after what was appended from nStart on, up to nWidth bytes, as printf's %-Ns pads.
void padColumn(std::string& rOut, std::size_t nStart, std::size_t nWidth)
{
    const std::size_t nWritten = rOut.size() - nStart;
    if (nWritten < nWidth)
        rOut.append(nWidth - nWritten, ' ');
}

// The size column of ls -l: ten wide, to the right; "-" for none.
void appendSize(std::string& rOut, const Entry& rEntry, bool bHuman)
{
    constexpr std::size_t WIDTH = 10;
    char aDigits[24];
    std::string aHuman;
    std::string_view aText = "-";
    if (rEntry.nSize && bHuman)
        aText = aHuman = humanSize(*rEntry.nSize);
    else if (rEntry.nSize)
        aText = std::string_view(
            aDigits, std::to_chars(aDigits, std::end(aDigits), *rEntry.nSize).ptr - aDigits);
    if (aText.size() < WIDTH)
        rOut.append(WIDTH - aText.size(), ' ');
    rOut += aText;
}

// A date as textValue shows it, without making the text apart.
void appendModifiedText(std::string& rOut, const Any& rModified)
{
    util::DateTime aDate;
    if (rModified.get(aDate))
        appendIsoDate(rOut, aDate);
    else
        rOut += textValue(rModified);
}

} // namespace

Entry readEntry(Session& rSession, const Reference<ucb::XContent>& xContent)
{
    // Shared by all calls and threads, so handles learned from one entry serve the following ones.
    static EntryRequest aRequest;
    Entry aEntry;
    aEntry.aURL = urlOf(xContent);
    aEntry.aMimeType = xContent->getContentType();
    const Sequence<ucb::PropertyValueInfo> aValues
        = rSession.getProperties(xContent, aRequest.get());
    aRequest.learnHandles(aValues);
    for (std::size_t i = 0; i < aValues.size(); ++i) {
        const ucb::PropertyValueInfo& rValue = aValues[Int32(i)];
        // Properties that the provider did not deliver leave the entry's defaults in place.
        if (rValue.ValueState == ucb::PropertyValueState::PROCESSED)
            takeValue(aEntry, fieldOf(rValue, i), rValue.Value);
    }
    return aEntry;
}

void appendEntry(
    std::string& rOut, bool bJson, const Entry& rEntry, const ListStyle& rStyle, int nIndent)
{
    if (bJson) {
        JsonRecord aRecord(rOut, "entry");
        aRecord.url("url", rEntry.aURL)
            .text("title", rEntry.aTitle)
            .flag("folder", rEntry.bFolder)
            .flag("document", rEntry.bDocument)
            .text("mimetype", rEntry.aMimeType);
        if (rEntry.nSize)
            appendNumber(aRecord.field("size"), *rEntry.nSize);
        else
            aRecord.raw("size", "null");
        appendModified(aRecord.field("modified"), rEntry.aModified);
        aRecord.flag("readonly", rEntry.bReadonly).flag("hidden", rEntry.bHidden);
        if (!rEntry.aTarget.empty())
            aRecord.url("target", rEntry.aTarget);
        if (nIndent > 0)
            aRecord.number("depth", nIndent);
        aRecord.close();
        return;
    }
    rOut.append(std::size_t(nIndent) * 2, ' ');
    if (!rStyle.bLong) {
        const std::string aName = toLocal(nameOf(rEntry.aURL));
        rOut += rStyle.bRaw ? aName : paintedName(rEntry, aName);
        return;
    }
    // The columns of ls -l, written in place: kind, type, size, date, flags.
    std::size_t nStart = rOut.size();
    rOut += kindOf(rEntry);
    padColumn(rOut, nStart, 6);
    rOut += ' ';
    nStart = rOut.size();
    appendLocal(rOut, rEntry.aMimeType);
    padColumn(rOut, nStart, 28);
    rOut += ' ';
    appendSize(rOut, rEntry, rStyle.bHumanSizes);
    rOut += ' ';
    nStart = rOut.size();
    appendModifiedText(rOut, rEntry.aModified);
    padColumn(rOut, nStart, 25);
    rOut += ' ';
    rOut += rEntry.bReadonly ? 'r' : '-';
    rOut += rEntry.bHidden ? 'h' : '-';
    rOut += ' ';
    rOut += paintedName(rEntry, toLocal(rEntry.aTitle));
    if (rStyle.bUrl) {
        rOut += "  ";
        appendShownUrl(rOut, rEntry.aURL);
    }
    // A bookmark's target is any text its file holds: quoted as a name is.
    if (!rEntry.aTarget.empty())
        rOut += " -> " + shownName(shownUrl(rEntry.aTarget));
}

void printEntry(Output& rOutput, const Entry& rEntry, const ListStyle& rStyle, int nIndent)
{
    // Keeps its memory from one entry to the next, so a long listing does not allocate a new line
    // for each; it must be cleared first.
    thread_local std::string aLine;
    aLine.clear();
    appendEntry(aLine, rOutput.json(), rEntry, rStyle, nIndent);
    rOutput.line(aLine);
}

std::u16string_view nameIn(std::u16string_view aURL)
{
    std::size_t nSlash = aURL.rfind(u'/');
    if (nSlash == std::u16string_view::npos)
        return aURL;
    std::u16string_view aName = aURL.substr(nSlash + 1);
    return aName.empty() ? std::u16string_view(u"/") : aName;
}

String nameOf(const String& rURL) { return String(nameIn(rURL)); }

ucb::ContentTaskStatus forEachChild(Session& rSession, const Reference<ucb::XContent>& xFolder,
    Int32 nMode, const std::string& rShown,
    const std::function<void(const Reference<ucb::XContent>&)>& rCallback)
{
    // The collector calls back for children delivered singly and for those delivered as one
    // sequence, so the callback need not tell them apart.
    Reference<ChildCollector> xCollector(new ChildCollector(rCallback));
    ucb::OpenCommandArgument aArgument;
    aArgument.Mode = nMode;
    return rSession.execute(xFolder, "open", Any(aArgument), "open", rShown,
        Reference<ucb::XResultAcceptor>(xCollector.get()));
}

namespace {

// The kernel has the last word on following links: where it refuses (a link another user planted
// in a sticky folder, with fs.protected_symlinks), vdesk does not go where the link leads either.
void requireKernelFollows(const Target& rNamed)
{
    struct stat aStatus;
    if (::stat(toLocal(rNamed.aPath).c_str(), &aStatus) != 0 && (errno == EACCES || errno == ELOOP))
        throw Failure(EXIT_NOT_DONE, rNamed.aShown + ": " + systemErrorText(errno));
}

} // namespace

Reference<ucb::XContent> followLinks(
    Session& rSession, Target& rTarget, Reference<ucb::XContent> xContent)
{
    // As the system's own limit on links in a path.
    constexpr int MAX_LINKS = 40;
    const Target aNamedTarget = rTarget;
    std::string aNamed = rTarget.aShown;
    for (int nLinks = 0;; ++nLinks) {
        Entry aEntry = readEntry(rSession, xContent);
        if (!aEntry.isLink()) {
            if (nLinks > 0)
                requireKernelFollows(aNamedTarget);
            return xContent;
        }
        if (nLinks == MAX_LINKS)
            throw Failure(EXIT_NOT_DONE, aNamed + ": too many levels of symbolic links");
        rTarget = rSession.target(aEntry.aTarget);
        xContent = rSession.content(rTarget);
        if (!xContent.is())
            throw Failure(EXIT_NOT_DONE, aNamed + ": " + Session::absenceCause(rTarget));
    }
}

bool nullTerminated(Output& rOutput, const Arguments& rArguments)
{
    if (!rArguments.has("-0") && !rArguments.has("--null"))
        return false;
    if (rOutput.json())
        throw Failure(EXIT_USAGE, "-0 gives names only: it does not go with --json");
    rOutput.endLinesWith('\0');
    return true;
}

bool eachTarget(Session& rSession, const std::vector<std::string>& rArguments,
    const std::function<bool(const std::string&)>& fOne)
{
    bool bAllDone = true;
    for (const std::string& rArgument : rArguments) {
        try {
            bAllDone = fOne(rArgument) && bAllDone;
        } catch (const Failure& rFailure) {
            if (rFailure.exitCode() == EXIT_USAGE)
                throw;
            rSession.output().error(rFailure.what());
            bAllDone = false;
        }
    }
    return bAllDone;
}

// Reports the status and turns it into the exit code: anything but DONE counts as not done, an
// aborted task included.
int finish(Session& rSession, ucb::ContentTaskStatus eStatus)
{
    rSession.reportStatus(eStatus);
    return eStatus == ucb::ContentTaskStatus::DONE ? 0 : EXIT_NOT_DONE;
}

} // namespace vdesk

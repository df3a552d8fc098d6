// info, get, set, rename and relink: property tasks.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Text.hpp"
#include "Values.hpp"
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Reads and writes properties of contents and turns each outcome into output, error lines and an
// exit status. The reading commands fetch values, print them here and then have reportUnread name
// the failed ones. The writing commands each build a list of PropertyValue and end in
// writeProperties, which asks refusal for a cause per failed property. Every result carries its
// own state, so one failure does not hide the others, but it does turn the exit status into
// EXIT_NOT_DONE.
void printValues(Session& rSession, const Target& rTarget,
    const Sequence<ucb::PropertyValueInfo>& rValues, bool bShowValues)
{
    Output& rOutput = rSession.output();
    for (const auto& rValue : rValues) {
        if (rOutput.json()) {
            // JSON gets a record for failed values too, told apart by "state"; text mode prints
            // only the processed ones.
            rOutput.record(
                JsonRecord("property")
                    .raw("url", jsonString(shownUrl(rTarget.aURL)))
                    .text("name", rValue.Name)
                    .raw("value", bShowValues ? jsonValue(rValue.Value) : "null")
                    .raw("state", jsonString(std::string(stateName(rValue.ValueState)))));
        } else if (rValue.ValueState == ucb::PropertyValueState::PROCESSED) {
            // Reading gives a line such as "Size = 12", writing gives "Title: set", as the value
            // is then already known to the caller.
            rOutput.line(shownName(toLocal(rValue.Name))
                + (bShowValues ? " = " + textValue(rValue.Value) : ": set"));
        }
        // What could not be read or written has its own line on standard
        // error instead.
    }
}

// Whether the content describes a property of the name.
bool describes(const Reference<ucb::XContent>& xContent, const String& rName)
{
    // A content without the interface, or one that returns no property info, counts as describing
    // nothing, so callers need no null checks of their own.
    Reference<ucb::XPropertyTaskProcessor> xProcessor(xContent, Query);
    Reference<beans::XPropertySetInfo> xInfo
        = xProcessor.is() ? xProcessor->getPropertySetInfo() : Reference<beans::XPropertySetInfo>();
    return xInfo.is() && xInfo->hasPropertyByName(rName);
}

// A line on standard error (and an error record) for each property that
// could not be read; false when there was one.
bool reportUnread(Session& rSession, const Target& rTarget,
    const Reference<ucb::XContent>& xContent, const Sequence<ucb::PropertyValueInfo>& rValues)
{
    bool bAllRead = true;
    for (const auto& rValue : rValues) {
        if (rValue.ValueState == ucb::PropertyValueState::PROCESSED)
            continue;
        bAllRead = false;
        const std::string aName = shownName(toLocal(rValue.Name));
        // The content's own description picks the wording: a property it lists exists but failed,
        // while one it does not list was probably mistyped.
        rSession.output().error(rTarget.aShown + ": "
            + (describes(xContent, rValue.Name) ? "cannot read " : "unknown property ") + aName);
    }
    return bAllRead;
}

// The declared type of a property, void when the content does not describe it.
Type typeOf(const Reference<ucb::XContent>& xContent, const String& rName)
{
    // runSet passes this type to parseValue, so that the text of a VALUE is read as the type the
    // property declares.
    Reference<ucb::XPropertyTaskProcessor> xProcessor(xContent, Query);
    Reference<beans::XPropertySetInfo> xInfo
        = xProcessor.is() ? xProcessor->getPropertySetInfo() : Reference<beans::XPropertySetInfo>();
    if (xInfo.is() && xInfo->hasPropertyByName(rName))
        return xInfo->getPropertyByName(rName).Type;
    return Type();
}

// Why a rename was refused, as far as the folder shows it: the causes
// rename(2) would name. Empty when none is seen.
std::string renameRefusal(Session& rSession, const Target& rTarget, const String& rTitle)
{
    // The path the item would have had: /a/b.txt with the title c.txt gives /a/c.txt. The checks
    // run after the provider has refused, and the first cause found is the one reported.
    Target aOther = rSession.pathTarget(joinPath(dirnameOf(rTarget.aPath), rTitle));
    // A title equal to the present name leads back to the item itself, which must not be reported
    // as a clash.
    if (aOther.aPath != rTarget.aPath && rSession.content(aOther).is())
        return shownName(toLocal(rTitle)) + " already exists";
    const std::string aFolder = toLocal(dirnameOf(rTarget.aPath));
    // Both limits count bytes in the local encoding, not characters. With a limit of 255, a name
    // of 256 bytes is too long. pathconf gives -1 on an error or when there is no limit, and then
    // only the path check counts. PATH_MAX includes the closing zero byte, hence the >= there.
    const long nNameMax = ::pathconf(aFolder.c_str(), _PC_NAME_MAX);
    if ((nNameMax > 0 && toLocal(rTitle).size() > std::size_t(nNameMax))
        || toLocal(aOther.aPath).size() >= PATH_MAX)
        return systemErrorText(ENAMETOOLONG);
    // Renaming changes the folder's entries, so it is the folder that must be writable, not the
    // item. errno has to be read before any other call can change it.
    if (::access(aFolder.c_str(), W_OK) != 0)
        return systemErrorText(errno);
    // A sticky folder lets only the owners of the item or the folder rename it.
    struct stat aFolderStatus, aItemStatus;
    const uid_t nUser = ::geteuid();
    // Root is exempt. The item is examined with lstat because a rename acts on a link itself, not
    // on what it points to. Each status is read only after its call succeeded, so a failed call
    // yields no cause.
    if (nUser != 0 && ::stat(aFolder.c_str(), &aFolderStatus) == 0
        && (aFolderStatus.st_mode & S_ISVTX) && aFolderStatus.st_uid != nUser
        && ::lstat(toLocal(rTarget.aPath).c_str(), &aItemStatus) == 0
        && aItemStatus.st_uid != nUser)
        return systemErrorText(EPERM);
    // An empty text sends refusal on to its more general wordings.
    return std::string();
}

// Why a write was not done, as far as it can be seen from here.
std::string refusal(Session& rSession, const Target& rTarget,
    const Reference<ucb::XContent>& xContent, const ucb::PropertyValueInfo& rResult,
    const Any& rWritten)
{
    std::string aName = toLocal(rResult.Name);
    Reference<ucb::XPropertyTaskProcessor> xProcessor(xContent, Query);
    const bool bKnown = describes(xContent, rResult.Name);
    // xProcessor is used without a check because bKnown is true only when describes got the same
    // interface and its property info from this content.
    if (bKnown
        && (xProcessor->getPropertySetInfo()->getPropertyByName(rResult.Name).Attributes
            & beans::PropertyAttribute::READONLY))
        return aName + " is read-only";
    String aTitle;
    // This covers "set TARGET Title=..." as well as rename. A value that is not a string leaves
    // aTitle unset, and the search for a rename cause is skipped.
    if (rResult.Name == u"Title" && rWritten.get(aTitle)) {
        if (std::string aCause = renameRefusal(rSession, rTarget, aTitle); !aCause.empty())
            return aCause;
    }
    // The provider reports a refused write of a known property as an invalid name.
    if (rResult.ValueState == ucb::PropertyValueState::INVALID_NAME && !bKnown)
        return "unknown property " + aName;
    if (rResult.ValueState == ucb::PropertyValueState::INVALID_TYPE)
        return aName + " does not take that value";
    // Known properties reported as INVALID_NAME end here too, as the test above accepts that state
    // only for unknown ones.
    return "cannot change " + aName;
}

// The common end of set, rename and relink. The properties that were written are printed first,
// then an error follows for each one that was not. Properties already changed stay changed when
// another is refused, as nothing is undone here.
int writeProperties(Session& rSession, const Target& rTarget,
    const Reference<ucb::XContent>& xContent, const Sequence<beans::PropertyValue>& rValues)
{
    auto aResults = rSession.setProperties(xContent, rValues, rTarget.aShown);
    printValues(rSession, rTarget, aResults, false);
    bool bDone = true;
    for (std::size_t i = 0; i < aResults.size(); ++i) {
        if (aResults[i].ValueState == ucb::PropertyValueState::PROCESSED)
            continue;
        bDone = false;
        // Results are matched to the written values by position. A result past the last value is
        // paired with an empty Any, which the const reference keeps alive for this round of the
        // loop.
        const Any& rWritten = i < rValues.size() ? rValues[i].Value : Any();
        rSession.output().error(
            rTarget.aShown + ": " + refusal(rSession, rTarget, xContent, aResults[i], rWritten));
    }
    return bDone ? 0 : EXIT_NOT_DONE;
}

} // namespace

namespace {

// Every property of one content and its commands; false when one could not be read.
bool infoOf(Session& rSession, const Target& rTarget)
{
    const Target& aTarget = rTarget;
    auto xContent = rSession.require(aTarget);
    Reference<ucb::XPropertyTaskProcessor> xProperties(xContent, Query);
    Sequence<String> aNames;
    // getProperties wants names, so the content's own list supplies them; without the interface
    // the list stays empty.
    if (xProperties.is()) {
        for (const auto& rProperty : xProperties->getPropertySetInfo()->getProperties())
            aNames.push_back(rProperty.Name);
    }
    const auto aValues = rSession.getProperties(xContent, aNames);
    printValues(rSession, aTarget, aValues, true);
    const bool bAllRead = reportUnread(rSession, aTarget, xContent, aValues);
    Reference<ucb::XCommandTaskProcessor> xCommands(xContent, Query);
    if (xCommands.is()) {
        std::string aList;
        // JSON writes a record for each command at once, while text mode gathers the names for a
        // single line. Commands have no part in the returned value, which speaks of properties
        // only.
        for (const auto& rCommand : xCommands->getCommandsInfo()->getCommands()) {
            if (rSession.output().json())
                rSession.output().record(
                    JsonRecord("command").text("url", aTarget.aURL).text("name", rCommand.Name));
            else
                aList += (aList.empty() ? "" : " ") + toLocal(rCommand.Name);
        }
        if (!rSession.output().json())
            rSession.output().line("commands: " + aList);
    }
    return bAllRead;
}

} // namespace

int runInfo(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "info TARGET...");
    // Several contents each under its name, as ls shows several folders.
    const bool bHeaders = rArguments.positional().size() > 1 && !rSession.output().json();
    bool bFirst = true;
    const bool bAllRead
        = eachTarget(rSession, rArguments.positional(), [&](const std::string& rArgument) {
              const Target aTarget = rSession.target(rArgument);
              if (bHeaders) {
                  // exchange returns the old value: true for the first target, so no blank line
                  // comes before it, and false for each later one, which is thereby set apart from
                  // the one above.
                  if (!std::exchange(bFirst, false))
                      rSession.output().line("");
                  rSession.output().line(aTarget.aShown + ":");
              }
              return infoOf(rSession, aTarget);
          });
    return rSession.endOfReading(bAllRead ? 0 : EXIT_NOT_DONE);
}

int runGet(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, true, "get TARGET NAME...");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xContent = rSession.require(aTarget);
    Sequence<String> aNames;
    // Word 0 is the target, so the names start at 1. All of them go in one request: "get a.txt
    // Title Size" asks for Title and Size together.
    for (std::size_t i = 1; i < rArguments.positional().size(); ++i)
        aNames.push_back(fromLocal(rArguments.positional()[i]));
    auto aValues = rSession.getProperties(xContent, aNames);
    printValues(rSession, aTarget, aValues, true);
    const bool bAllRead = reportUnread(rSession, aTarget, xContent, aValues);
    return rSession.endOfReading(bAllRead ? 0 : EXIT_NOT_DONE);
}

int runSet(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, true, "set TARGET NAME=VALUE...");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xContent = rSession.require(aTarget);
    Sequence<beans::PropertyValue> aValues;
    // Every word is parsed before anything is written, so a malformed one ends the command with no
    // property changed.
    for (std::size_t i = 1; i < rArguments.positional().size(); ++i) {
        const std::string& rWord = rArguments.positional()[i];
        // Only the first '=' divides the word: "Title=a=b" sets Title to "a=b", and "Title="
        // passes an empty text to parseValue. "=b" has no name and is refused.
        std::size_t nEquals = rWord.find('=');
        if (nEquals == std::string::npos || nEquals == 0)
            throw Failure(EXIT_USAGE, "'" + rWord + "' is not NAME=VALUE");
        String aName = fromLocal(rWord.substr(0, nEquals));
        aValues.push_back(beans::PropertyValue { aName, -1,
            parseValue(rWord.substr(nEquals + 1), typeOf(xContent, aName)),
            beans::PropertyState::DIRECT_VALUE });
    }
    return writeProperties(rSession, aTarget, xContent, aValues);
}

int runRename(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, false, "rename TARGET TITLE");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xContent = rSession.require(aTarget);
    if (rArguments.positional()[1].empty())
        throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": the new name is empty");
    // A rename is a write of the Title property, and that name is what makes refusal look for the
    // causes of a failed rename.
    beans::PropertyValue aTitle { u"Title", -1, Any(fromLocal(rArguments.positional()[1])),
        beans::PropertyState::DIRECT_VALUE };
    return writeProperties(rSession, aTarget, xContent, { aTitle });
}

int runRelink(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(2, false, "relink LINK TARGET");
    Target aLink = rSession.target(rArguments.positional()[0]);
    auto xContent = rSession.require(aLink);
    // This must come before the write, since only a link has a target to change.
    if (!readEntry(rSession, xContent).isLink())
        throw Failure(EXIT_NOT_DONE, aLink.aShown + ": not a link");
    // A relative TARGET goes as "file://" and the relative path, which the
    // link keeps relative; anything else as the absolute URL.
    const std::string& rNewTarget = rArguments.positional()[1];
    // An empty target would point the link at its own folder.
    if (rNewTarget.empty())
        throw Failure(EXIT_NOT_DONE, aLink.aShown + ": the new target is empty");
    const bool bRelative
        = !rNewTarget.empty() && rNewTarget[0] != '/' && !Session::isUri(rNewTarget);
    const String aURL = bRelative ? String(FILE_SCHEME) + fromLocal(rNewTarget)
                                  : rSession.target(rNewTarget).aURL;
    beans::PropertyValue aValue { u"targetURL", -1, Any(aURL), beans::PropertyState::DIRECT_VALUE };
    return writeProperties(rSession, aLink, xContent, { aValue });
}

} // namespace vdesk

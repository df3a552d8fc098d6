#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.hpp"
#include "Session.hpp"

namespace vdesk {

// What a listing shows of one content, read with one property task.
struct Entry {
    vona::String aURL;
    vona::String aTitle;
    vona::String aMimeType;
    vona::String aTarget; // links and bookmarks only
    vona::Any aModified;
    std::optional<vona::Int64> nSize; // none for a folder
    bool bFolder = false;
    bool bDocument = false;
    bool bReadonly = false;
    bool bHidden = false;

    bool isLink() const { return !aTarget.empty() && aMimeType == u"inode/symlink"; }
};

// How a listing shows its entries.
struct ListStyle {
    bool bLong = false; // kind, type, size, date and flags before the title
    bool bHumanSizes = false; // KiB, MiB, ... instead of bytes
    bool bUrl = false; // the URL after the title
    bool bRaw = false; // names as they are, for programs (-0)
};

// Whether -0 (--null) asks for lines that end with a zero byte and names as
// they are, for programs that split them (xargs -0); it goes with neither
// --json nor -l. Output is switched to zero bytes at once.
bool nullTerminated(Output& rOutput, const Arguments& rArguments);

Entry readEntry(Session& rSession, const vona::Reference<vona::ucb::XContent>& xContent);

// A size in bytes as people read it: 512, 1.5 KiB, 3.0 MiB, ...
std::string humanSize(vona::Int64 nSize);
// The same with a unit also for a few bytes (7 B), for a size in a sentence.
std::string sizeWithUnit(vona::Int64 nSize);

// The line (or JSON record) that shows the entry, without its end, appended.
void appendEntry(
    std::string& rOut, bool bJson, const Entry& rEntry, const ListStyle& rStyle, int nIndent = 0);
// One line (or one JSON record) for the entry.
void printEntry(Output& rOutput, const Entry& rEntry, const ListStyle& rStyle, int nIndent = 0);

// The last component of a URL's path; "/" for the root.
vona::String nameOf(const vona::String& rURL);
// The same, as a view into the URL (or into a constant).
std::u16string_view nameIn(std::u16string_view aURL);

// What an "open" delivers: every child, the folders, or the documents.
constexpr vona::Int32 OPEN_ALL = 0;
constexpr vona::Int32 OPEN_FOLDERS = 1;
constexpr vona::Int32 OPEN_DOCUMENTS = 3;

// Runs "open" on a folder in the given mode, handing each child to the
// callback as it is delivered.
vona::ucb::ContentTaskStatus forEachChild(Session& rSession,
    const vona::Reference<vona::ucb::XContent>& xFolder, vona::Int32 nMode,
    const std::string& rShown,
    const std::function<void(const vona::Reference<vona::ucb::XContent>&)>& rCallback);

// The content a chain of symbolic links ends at (the content itself when it
// is none); the target follows. A Failure when the chain ends nowhere.
vona::Reference<vona::ucb::XContent> followLinks(
    Session& rSession, Target& rTarget, vona::Reference<vona::ucb::XContent> xContent);

// Runs fOne for each argument and goes on after one that fails, as
// coreutils do: its Failure (a usage one ends everything) is said and the
// next is taken. False when any failed.
bool eachTarget(Session& rSession, const std::vector<std::string>& rArguments,
    const std::function<bool(const std::string&)>& fOne);

// Exit code of a finished task, with the JSON status line.
int finish(Session& rSession, vona::ucb::ContentTaskStatus eStatus);

} // namespace vdesk

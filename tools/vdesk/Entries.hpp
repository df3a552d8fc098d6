#pragma once

#include <functional>
#include <string>

#include "Session.hpp"

namespace vdesk {

// What a listing shows of one content, read with one property task.
struct Entry {
    vona::String aURL;
    vona::String aTitle;
    vona::String aMimeType;
    vona::String aTarget; // links and bookmarks only
    vona::Any aModified;
    bool bFolder = false;
    bool bDocument = false;
    bool bReadonly = false;
    bool bHidden = false;
};

Entry readEntry(Session& rSession, const vona::Reference<vona::ucb::XContent>& xContent);

// One line (or one JSON record) for the entry; bLong adds the details.
void printEntry(Output& rOutput, const Entry& rEntry, bool bLong, int nIndent = 0);

// The last component of a URL's path; "/" for the root.
vona::String nameOf(const vona::String& rURL);

// Runs "open" on a folder in the given mode (0 all, 1 folders, 3 documents),
// handing each child to the callback as it is delivered.
vona::ucb::ContentTaskStatus forEachChild(Session& rSession,
    const vona::Reference<vona::ucb::XContent>& xFolder, vona::Int32 nMode,
    const std::string& rShown,
    const std::function<void(const vona::Reference<vona::ucb::XContent>&)>& rCallback);

// Exit code of a finished task, with the JSON status line.
int finish(Session& rSession, vona::ucb::ContentTaskStatus eStatus);

} // namespace vdesk

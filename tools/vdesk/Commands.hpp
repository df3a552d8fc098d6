/*
 * Declares the client's command table and the functions its entries point to. The run functions
 * share one signature so that each fits pRun: the session to work in and the parsed command line
 * go in, an int result comes out. transferInto takes a third parameter and so cannot stand in the
 * table itself; cp reaches it through runCopy.
 */
#pragma once

#include <vector>

#include "Arguments.hpp"

namespace vdesk {

// A declaration is enough here, since Session is only passed by reference.
class Session;

struct CommandSpec {
    // Entries are filled by position, and the three texts have the same type, so swapping two of
    // them still compiles.
    const char* pName;
    const char* pUsage;
    const char* pHelp;
    std::vector<OptionSpec> aOptions;
    // A plain function pointer holds no state; what a command needs comes through its two
    // arguments.
    int (*pRun)(Session& rSession, const Arguments& rArguments);
};

// Every command of the client, in the order --help lists them.
const std::vector<CommandSpec>& commands();

// A new command needs its function declared here and an entry in the table that commands()
// returns.
int runTree(Session& rSession, const Arguments& rArguments);
int runList(Session& rSession, const Arguments& rArguments);
int runInfo(Session& rSession, const Arguments& rArguments);
int runGet(Session& rSession, const Arguments& rArguments);
int runSet(Session& rSession, const Arguments& rArguments);
int runRename(Session& rSession, const Arguments& rArguments);
int runRelink(Session& rSession, const Arguments& rArguments);
int runCat(Session& rSession, const Arguments& rArguments);
int runPut(Session& rSession, const Arguments& rArguments);
int runMakeFolder(Session& rSession, const Arguments& rArguments);
int runRemove(Session& rSession, const Arguments& rArguments);
int runRestore(Session& rSession, const Arguments& rArguments);
int runTrash(Session& rSession, const Arguments& rArguments);
int runMove(Session& rSession, const Arguments& rArguments);
int runCopy(Session& rSession, const Arguments& rArguments);
// mv and cp: SOURCE moved or copied into FOLDER, optionally renamed.
int transferInto(Session& rSession, const Arguments& rArguments, bool bMove);
int runSearch(Session& rSession, const Arguments& rArguments);
int runWatch(Session& rSession, const Arguments& rArguments);
int runUsage(Session& rSession, const Arguments& rArguments);
int runTouch(Session& rSession, const Arguments& rArguments);
int runLink(Session& rSession, const Arguments& rArguments);

} // namespace vdesk

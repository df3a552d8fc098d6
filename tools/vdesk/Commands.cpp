// The table of the client's commands and its help text.
#include "Commands.hpp"

namespace vdesk {

const std::vector<CommandSpec>& commands()
{
    static const std::vector<CommandSpec> aCommands = {
        { "tree", "tree [--depth N]",
            "The desktop tree: the top node's members (\"/\", home, the desktop items)\n"
            "and below them to depth N (default 1).",
            { { "--depth", true } }, runTree },
        { "ls", "ls TARGET [--folders | --documents] [-l]",
            "The children of a folder, as they are delivered. -l adds kind, MIME type,\n"
            "modification date, read-only and hidden flags.",
            { { "--folders", false }, { "--documents", false }, { "-l", false } }, runList },
        { "info", "info TARGET",
            "Every property of the content with its value and state, and its commands.", {},
            runInfo },
        { "get", "get TARGET NAME...", "Reads properties.", {}, runGet },
        { "set", "set TARGET NAME=VALUE...", "Writes properties.", {}, runSet },
        { "cat", "cat TARGET", "Writes the file's bytes to standard output.", {}, runCat },
        { "put", "put TARGET [FILE | -]",
            "Writes the bytes of FILE (or standard input) into TARGET, creating it if needed.", {},
            runPut },
        { "mkdir", "mkdir TARGET", "Creates a folder.", {}, runMakeFolder },
        { "rm", "rm [--trash] TARGET...", "Deletes, into the trash with --trash, else for good.",
            { { "--trash", false } }, runRemove },
        { "restore", "restore TARGET...",
            "Moves items back from the trash; TARGET is the item in the trash or its original "
            "place.",
            {}, runRestore },
        { "trash", "trash",
            "What the trash holds, with the original place and the time of deletion.", {},
            runTrash },
        { "mv", "mv SOURCE FOLDER [--name NEW]", "Moves SOURCE into FOLDER, optionally renamed.",
            { { "--name", true } }, runMove },
        { "cp", "cp SOURCE FOLDER [--name NEW]", "Copies SOURCE into FOLDER, optionally renamed.",
            { { "--name", true } }, runCopy },
        { "rename", "rename TARGET TITLE", "Renames the item (writes its Title).", {}, runRename },
        { "relink", "relink LINK TARGET", "Points the symbolic link LINK at TARGET.", {},
            runRelink },
        { "search", "search FOLDER [--one-level | --deep] [--include-base] [--follow] [-i] TERM...",
            "Finds contents whose properties match every TERM: NAME=VALUE, NAME!=VALUE,\n"
            "NAME~VALUE (contains), NAME<VALUE, NAME>VALUE, NAME (true) or !NAME (false).\n"
            "-i compares text without regard to case; --follow follows links and bookmarks.",
            { { "--one-level", false }, { "--deep", false }, { "--include-base", false },
                { "--follow", false }, { "-i", false } },
            runSearch },
        { "watch", "watch TARGET... [--for SECONDS]",
            "Prints content events and property changes as they happen.", { { "--for", true } },
            runWatch },
    };
    return aCommands;
}

} // namespace vdesk

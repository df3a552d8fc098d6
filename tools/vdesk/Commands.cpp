// The table of the client's commands and its help text.
#include "Commands.hpp"

namespace vdesk {

// Builds the table that ties a command's name to its usage line, help text, options and run
// function, and hands out one shared copy of it. The options have the type that Arguments::parse
// takes as its known options, so an option a run function wants to read has to stand in its entry.
// The help is plain text, not derived from the run function, so a change of behaviour needs a
// change here too. The same goes for the usage of mv and cp: transferInto repeats those two lines
// for its own usage failure.
const std::vector<CommandSpec>& commands()
{
    // Filled once, on the first call; since C++11 the language makes other threads wait until that
    // is done. Entry order is the order of --help. The flag beside an option says whether it takes
    // a value: true for --depth, false for -l. OptionSpec has no aliases, so -0 and --null are two
    // entries, and a letter belongs to its entry alone: -r reverses in ls but in rm lets a folder
    // that is not empty be deleted. Adjacent literals join with nothing between them, so a help
    // line ends in its own \n except the last.
    static const std::vector<CommandSpec> aCommands = {
        { "tree", "tree [TARGET] [--depth N]",
            "The desktop tree: the top node's members (\"/\", home, the desktop items),\n"
            "or the children of the folder TARGET, and below them to depth N (default 1),\n"
            "each with its title and URL. A link to a folder is descended as the folder,\n"
            "unless it leads back to one the tree is in ([recursive, not followed]).",
            { { "--depth", true } }, runTree },
        { "ls",
            "ls [TARGET...] [--folders | --documents] [-l [-h] [--url]] [--sort name|time|size] "
            "[-r] [-U] [-R] [-0]",
            "The children of each folder TARGET (of a link's folder; the working folder\n"
            "when none is named), sorted by name in the locale's order, under the folder's\n"
            "name when there are several. -l adds kind, MIME type, size, modification\n"
            "date, read-only and hidden flags and shows the title; -h gives sizes in KiB,\n"
            "MiB, ...; --url adds the URL. --sort time puts the newest first, --sort size\n"
            "the largest; -r reverses; -U keeps the order in which the provider delivers\n"
            "them. -R lists the folders below too (not through links). -0 (--null) ends\n"
            "each line with a zero byte and shows names as they are, for xargs -0.",
            { { "--folders", false }, { "--documents", false }, { "-l", false }, { "-h", false },
                { "--url", false }, { "--sort", true }, { "-r", false }, { "-U", false },
                { "-R", false }, { "-0", false }, { "--null", false } },
            runList },
        { "info", "info TARGET...",
            "Every property of each content with its value and state, and its commands;\n"
            "several under their names.",
            {}, runInfo },
        { "get", "get TARGET NAME...", "Reads properties.", {}, runGet },
        { "set", "set TARGET NAME=VALUE...", "Writes properties.", {}, runSet },
        { "cat", "cat TARGET...",
            "Writes the files' bytes to standard output, one after the other; a link is\n"
            "followed to its file. One that cannot be read is named, the others follow.",
            {}, runCat },
        { "put", "put TARGET [FILE | -]",
            "Writes the bytes of FILE (or standard input) into TARGET, creating it if needed.\n"
            "A folder as TARGET takes FILE under its own name; a link is written through.",
            {}, runPut },
        { "mkdir", "mkdir [-p] TARGET...",
            "Creates each folder; -p creates the missing folders above it too and accepts\n"
            "one that exists.",
            { { "-p", false } }, runMakeFolder },
        { "rm", "rm [--trash] [-r] TARGET...",
            "Deletes, into the trash with --trash, else for good; a folder that is not\n"
            "empty goes for good only with -r. Goes on after a target that fails and then\n"
            "exits 1. '.', '..' and '/' are refused.",
            { { "--trash", false }, { "-r", false } }, runRemove },
        { "restore", "restore TARGET...",
            "Moves items back from the trash; TARGET is the item in the trash or its original "
            "place.",
            {}, runRestore },
        { "trash", "trash [--empty [--older-than DAYS] [ITEM...]]",
            "What the trash holds, with the time of deletion, the size, the original place\n"
            "and the place in the trash. --empty deletes for good every item, or the ITEMs\n"
            "(their places in the trash or their original places), that were deleted at\n"
            "least DAYS days ago; it asks first (on a terminal, else --answer approve says\n"
            "yes). An item's record goes only after the item; what could not be deleted\n"
            "stays listed and the command exits 1.",
            { { "--empty", false }, { "--older-than", true } }, runTrash },
        { "mv", "mv SOURCE DESTINATION [--name NEW]",
            "Moves SOURCE into DESTINATION when that is a folder (named NEW with --name),\n"
            "else to the new name DESTINATION in its folder. An existing item is never\n"
            "replaced.",
            { { "--name", true } }, runMove },
        { "cp", "cp [-P] SOURCE DESTINATION [--name NEW]",
            "Copies SOURCE by the same rules as mv; the source stays. A link as SOURCE is\n"
            "followed (its file or folder is copied, under the link's name) unless -P\n"
            "copies the link itself; links inside a copied folder stay links. Across file\n"
            "systems and for large items a bar shows the progress; Ctrl-C stops the copy\n"
            "and removes what was copied.",
            { { "--name", true }, { "-P", false } }, runCopy },
        { "du", "du [-h] [--apparent-size] TARGET...",
            "The disk usage of each TARGET with all below it, in bytes (KiB, MiB, ... with\n"
            "-h), as du -s shows it: links are not followed, a file of several names counts\n"
            "once. --apparent-size adds up the sizes instead; --json gives both.",
            { { "-h", false }, { "--apparent-size", false } }, runUsage },
        { "touch", "touch TARGET...",
            "Makes each TARGET an empty file, or sets the times of one that exists to now.", {},
            runTouch },
        { "ln", "ln [-s] TARGET LINK",
            "Makes LINK a hard link to TARGET, or with -s a symbolic link holding TARGET as\n"
            "written (a relative one is taken from the link's folder). A folder as LINK\n"
            "takes the link under TARGET's name; an existing item is never replaced.",
            { { "-s", false } }, runLink },
        { "rename", "rename TARGET TITLE", "Renames the item (writes its Title).", {}, runRename },
        { "relink", "relink LINK TARGET",
            "Points the symbolic link LINK at TARGET: a relative TARGET is stored as\n"
            "written and taken from the link's folder (as ln -s does), an absolute path or\n"
            "file URI absolute.",
            {}, runRelink },
        { "search",
            "search FOLDER [--one-level | --deep] [--include-base] [--follow] [-i] [-0] TERM...",
            "Finds contents whose properties match every TERM: NAME=VALUE, NAME!=VALUE,\n"
            "NAME~VALUE (contains), NAME<VALUE, NAME>VALUE, NAME (true) or !NAME (false).\n"
            "It searches the folder's children (--one-level, the default) or everything\n"
            "below it (--deep); --include-base tests the folder too. -i compares text\n"
            "without regard to case; --follow follows links and bookmarks, and reports\n"
            "each match once. An operand is of its property's type: Size>1000,\n"
            "IsFolder=yes, DateModified>2026-12-20 (or a date as vdesk shows it). -0\n"
            "(--null) prints each match's path as it is, ending with a zero byte.",
            { { "--one-level", false }, { "--deep", false }, { "--include-base", false },
                { "--follow", false }, { "-i", false }, { "-0", false }, { "--null", false } },
            runSearch },
        { "watch", "watch TARGET... [--for SECONDS]",
            "Prints content events and property changes as they happen, for SECONDS or\n"
            "until interrupted; --for 0 reports what has changed and stops.",
            { { "--for", true } }, runWatch },
    };
    // The vector is const and lives until the program ends, so references and pointers to its
    // entries stay valid after the call and no caller needs a copy. The texts in an entry are
    // literals and pRun is a plain function pointer, so a copied CommandSpec shares them with the
    // table and duplicates only its options.
    return aCommands;
}

} // namespace vdesk

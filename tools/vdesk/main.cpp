// vdesk: the command-line client of the desktop provider.
#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "Commands.hpp"
#include "Failure.hpp"
#include "NameColors.hpp"
#include "Output.hpp"
#include "Session.hpp"
#include "Text.hpp"
#include <com/kel/vona/lang.hpp>
#include <vona/Strings.hpp>

using namespace vdesk;

namespace {

// The flag says whether an option takes a value. takeCommand() lists the ones that do by name,
// before any parsing, so a new global option with a value must be added there too; otherwise its
// value would be looked up as the command.
const std::vector<OptionSpec> GLOBAL_OPTIONS
    = { { "--json", false }, { "--answer", true }, { "--interval", true }, { "--utc", false },
          { "--color", true }, { "--help", false }, { "--version", false } };

// The default in run(), "abort", has to stay in this list, or a call without --answer would be
// refused.
const char* const ANSWERS[] = { "abort", "retry", "approve", "disapprove" };

// The variables that change what vdesk does, as --help lists them.
const std::pair<const char*, const char*> ENVIRONMENT[] = {
    { "VONA_REGISTRY", "the component registry, instead of the one beside vdesk" },
    { "VONA_CHANGENOTIFIER_UPDATEINTERVAL", "seconds between looks for changes (--interval)" },
    { "VONA_NOTIFY_KERNEL", "0: no kernel notification, polling alone" },
    { "VONA_NOTIFY_KERNEL_WATCHES", "the most folders the kernel is asked to watch" },
    { "VONA_MOUNT_TABLE", "a table of mounted volumes instead of the kernel's" },
    { "VONA_TRACE", "set: the provider's trace on standard error" },
    { "HOME", "the home folder" },
    { "XDG_CONFIG_HOME", "where the settings are (vona/settings)" },
    { "XDG_DATA_HOME", "where the desktop's trash is (Trash)" },
    { "XDG_DATA_DIRS", "where MIME types and icons are found" },
    { "LC_ALL, LC_COLLATE, LANG", "the order of names and their encoding" },
    { "TZ", "the time zone of the dates shown" },
    { "LS_COLORS", "the colours of names (--color)" },
    { "TERM", "dumb: no colours with --color auto" },
};

void printHelp()
{
    std::printf("usage: vdesk [--json] [--utc] [--answer abort|retry|approve|disapprove] "
                "[--interval SECONDS] [--color auto|always|never] COMMAND ...\n"
                "       vdesk --version\n\ncommands:\n");
    for (const auto& rCommand : commands())
        std::printf("  %s\n", rCommand.pUsage);
    std::printf("\nenvironment:\n");
    // The longest name has 34 characters, so a width of 36 keeps the meanings in one column; a
    // name longer than that would push its own out of line.
    for (const auto& [pName, pMeaning] : ENVIRONMENT)
        std::printf("  %-36s %s\n", pName, pMeaning);
    std::printf("\nvdesk COMMAND --help tells more about a command.\n");
}

void printCommandHelp(const CommandSpec& rCommand)
{
    std::printf("usage: vdesk %s\n\n%s\n", rCommand.pUsage, rCommand.pHelp);
}

// The command is the first word that is neither an option nor an option's
// value; it is taken out of the words. Null when there is none.
const CommandSpec* takeCommand(std::vector<std::string>& rWords)
{
    for (std::size_t i = 0; i < rWords.size(); ++i) {
        // Steps over the value as well: in "--interval 5 watch DIR" the 5 is passed by and "watch"
        // is found. A command's own options are not known yet, so one that takes a value must come
        // after the command: "--for 5 watch DIR" stops at "5" as an unknown command.
        if (rWords[i] == "--answer" || rWords[i] == "--interval" || rWords[i] == "--color") {
            ++i;
            continue;
        }
        if (!rWords[i].empty() && rWords[i][0] == '-')
            continue;
        for (const auto& rCommand : commands()) {
            if (rWords[i] == rCommand.pName) {
                // Without the command's name, the positional words left for Arguments are the
                // command's own targets.
                rWords.erase(rWords.begin() + std::ptrdiff_t(i));
                return &rCommand;
            }
        }
        throw Failure(EXIT_USAGE, "unknown command '" + rWords[i] + "' (see vdesk --help)");
    }
    return nullptr;
}

// The change notifier reads its interval when the provider starts; it may
// be a fraction of a second ("0.5"). Without one neither polling nor the
// kernel's notification runs, so an interval of 0 would watch nothing: it is
// refused rather than taken.
void setPollingInterval(const Arguments& rArguments, const CommandSpec& rCommand)
{
    // Other commands leave the environment's interval as it is; watch always sets one, 2 seconds
    // unless --interval says otherwise.
    if (!rArguments.has("--interval") && std::string(rCommand.pName) != "watch")
        return;
    const std::string aText = rArguments.value("--interval", "2");
    double fSeconds = 0;
    // from_chars reads a dot whatever the locale. The fixed format takes no exponent, so "1e3"
    // stops at the "e" and is refused below as not read to its end.
    auto [pEnd, eError] = std::from_chars(
        aText.data(), aText.data() + aText.size(), fSeconds, std::chars_format::fixed);
    // "inf" and "nan" parse as numbers, so the range is checked before llround, whose result would
    // be unspecified for them. Anything that rounds to 0 microseconds, such as 0.0000001, is
    // refused like 0 itself.
    const long long nMicroseconds
        = eError == std::errc() && std::isfinite(fSeconds) && fSeconds > 0 && fSeconds <= INT_MAX
        ? std::llround(fSeconds * 1e6)
        : 0;
    if (pEnd != aText.data() + aText.size() || nMicroseconds <= 0)
        throw Failure(
            EXIT_USAGE, "--interval takes a number of seconds above 0, not '" + aText + "'");
    char aValue[32];
    // Written from whole numbers, with the fraction padded to six digits: 0.5 gives 500000 and
    // "0.500000", 1.05 gives "1.050000".
    std::snprintf(
        aValue, sizeof aValue, "%lld.%06lld", nMicroseconds / 1000000, nMicroseconds % 1000000);
    setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", aValue, 1);
}

int run(std::vector<std::string> aWords, bool& rJson)
{
    const CommandSpec* pCommand = takeCommand(aWords);
    std::vector<OptionSpec> aKnown = GLOBAL_OPTIONS;
    if (!pCommand)
        aKnown.push_back({ "-h", false });
    if (pCommand)
        aKnown.insert(aKnown.end(), pCommand->aOptions.begin(), pCommand->aOptions.end());
    Arguments aArguments = Arguments::parse(aWords, aKnown);
    // Set as soon as the words are parsed, so that main() reports later failures in the chosen
    // form; one thrown before this, such as an unknown command, is reported as plain text.
    rJson = aArguments.has("--json");
    // -h is a command's own option (ls -h); before any command it asks for help.
    bool bHelp = aArguments.has("--help") || (!pCommand && aArguments.has("-h"));
    if (!pCommand && aArguments.has("--version")) {
        std::printf("vdesk %s\n", VDESK_VERSION);
        return 0;
    }
    if (!pCommand) {
        printHelp();
        // The same help is a success when asked for and a usage error when the command was merely
        // left out.
        return bHelp ? 0 : EXIT_USAGE;
    }
    // Comes before the option values are checked, so help is shown even beside a bad --answer or
    // --interval.
    if (bHelp) {
        printCommandHelp(*pCommand);
        return 0;
    }
    std::string aAnswer = aArguments.value("--answer", "abort");
    if (std::find(std::begin(ANSWERS), std::end(ANSWERS), aAnswer) == std::end(ANSWERS))
        throw Failure(EXIT_USAGE, "--answer takes abort, retry, approve or disapprove");
    // Must run before the Session is made below, as the interval is taken from the environment.
    setPollingInterval(aArguments, *pCommand);

    showDatesInUtc(aArguments.has("--utc"));
    NameColors::choose(aArguments.value("--color", "auto"), rJson);

    Output aOutput(rJson, std::string(pCommand->pName) == "watch");
    int nExit = 0;
    {
        // The block ends the session before the output it was given is closed. If the command
        // throws, close() is skipped and main() reports the error through an Output of its own.
        Session aSession(aOutput, aAnswer);
        nExit = pCommand->pRun(aSession, aArguments);
    }
    aOutput.close();
    return nExit;
}

} // namespace

int main(int argc, char** argv)
{
    // Names sort as the user's locale orders them; numbers stay as C writes them.
    std::setlocale(LC_COLLATE, "");
    // Declared outside the try so that the handlers still see what run() stored in it.
    bool bJson = false;
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc), bJson);
    } catch (const Failure& rFailure) {
        Output(bJson, false).error(rFailure.what());
        return rFailure.exitCode();
    } catch (const vona::lang::Exception& rException) {
        std::string aMessage = rException.what();
        Output(bJson, false)
            .error(aMessage.empty() ? "the provider refused the request" : aMessage);
        return EXIT_NOT_DONE;
    } catch (const std::exception& rException) {
        Output(bJson, false).error(rException.what());
        return EXIT_NOT_DONE;
    }
}

// The client's session: the service manager, the provider root, targets and tasks.
#include "Session.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "Failure.hpp"
#include "InterruptAbort.hpp"
#include "Text.hpp"
#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>
#include <vona/WorkingFolder.hpp>

namespace vdesk {

using namespace com::kel::vona;
using hierarchy::file_helper;

namespace {

// The cause to name should the next command a thread runs be refused without
// one: commands of several threads (a search's walk) each have their own.
thread_local std::string s_aRefusalReason;

const char16_t PROVIDER_SERVICE[] = u"com.kel.vona.hierarchy.Desktop";
const char16_t BROKER_SERVICE[] = u"com.kel.vona.ucb.UniversalContentBroker";

std::string executableDir()
{
    char aPath[PATH_MAX];
    ssize_t nLength = readlink("/proc/self/exe", aPath, sizeof aPath - 1);
    if (nLength <= 0)
        return ".";
    std::string aExe(aPath, std::size_t(nLength));
    return aExe.substr(0, aExe.rfind('/'));
}

// VONA_REGISTRY, else the registry of the build tree or of the installation
// the program runs from.
std::string findRegistry()
{
    if (const char* pRegistry = std::getenv("VONA_REGISTRY"); pRegistry && *pRegistry)
        return pRegistry;
    std::string aDir = executableDir();
    for (const char* pCandidate : { "/../vona.registry", "/../lib/vona/vona.registry" }) {
        std::string aPath = aDir + pCandidate;
        if (access(aPath.c_str(), R_OK) == 0)
            return aPath;
    }
    throw Failure(
        EXIT_NOT_DONE, "no component registry found next to " + aDir + " (set VONA_REGISTRY)");
}

// A relative TARGET lies below the working folder; in a folder that is gone it
// names nothing, and the command goes no further.
std::string absoluteTarget(const std::string& rArgument)
{
    if (!rArgument.empty() && rArgument[0] == '/')
        return rArgument;
    std::string aFolder;
    if (const int nError = workingFolder(aFolder)) {
        const std::string aCause = nError == ENOENT
            ? "the working folder no longer exists"
            : "the working folder is out of reach (" + systemErrorText(nError) + ")";
        throw Failure(
            EXIT_NOT_DONE, SystemError(nError, "resolve", rArgument).withCause(aCause).text());
    }
    return joinPath(aFolder, rArgument);
}

const char* statusName(ucb::ContentTaskStatus eStatus)
{
    return eStatus == ucb::ContentTaskStatus::DONE ? "DONE" : "ABORTED";
}

// Leak-checking builds tear everything down, so that they see every leak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LEAKS_CHECKED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool LEAKS_CHECKED = true;
#else
constexpr bool LEAKS_CHECKED = false;
#endif
#else
constexpr bool LEAKS_CHECKED = false;
#endif

} // namespace

Session::Session(Output& rOutput, const std::string& rAnswer)
    : m_rOutput(rOutput)
    , m_xServiceManager(createServiceManager(findRegistry()))
    , m_xHandler(new InteractionHandler(rOutput, rAnswer))
    , m_xEnvironment(new TaskEnvironment(m_xHandler))
{
    Reference<lang::XInterface> xProvider = m_xServiceManager->createInstance(PROVIDER_SERVICE);
    m_xProvider = Reference<ucb::XContentProvider>(xProvider, Query);
    m_xIdentifiers = Reference<ucb::XContentIdentifierFactory>(xProvider, Query);
    if (!m_xProvider.is() || !m_xIdentifiers.is())
        throw Failure(EXIT_NOT_DONE, "the desktop provider is not available");
}

// A TARGET is a path (raw bytes) or a file URI ("file:///", "file://localhost/",
// percent-encoded), as other programs hand them over.
bool Session::isUri(const std::string& rArgument) { return hasFileScheme(rArgument); }

Target Session::target(const std::string& rArgument) const
{
    Target aTarget;
    if (isUri(rArgument)) {
        const std::optional<std::string> aPath = fileUriToPath(std::string_view(rArgument));
        if (!aPath)
            throw Failure(EXIT_USAGE, shownName(rArgument) + ": not a local file URI");
        aTarget = pathTarget(fromLocal(*aPath));
    } else {
        aTarget = pathTarget(fromLocal(absoluteTarget(rArgument)));
    }
    // As the system reads a path: "name/" is a folder or nothing.
    aTarget.bFolder = rArgument.ends_with('/') && aTarget.aPath != u"/";
    return aTarget;
}

Target Session::target(const String& rURL) const
{
    const std::optional<String> aPath = identifierPath(rURL);
    if (!aPath)
        throw Failure(EXIT_USAGE, toLocal(rURL) + ": not a file:// URL");
    return pathTarget(*aPath);
}

Target Session::pathTarget(const String& rPath) const
{
    String aPath = file_helper::normalizeFileName(rPath);
    if (aPath.empty() || aPath[0] != u'/')
        throw Failure(EXIT_USAGE, toLocal(fileIdentifier(rPath)) + ": not an absolute path");
    return Target { shownName(toLocal(aPath)), aPath, fileIdentifier(aPath) };
}

Reference<ucb::XContent> Session::content(const Target& rTarget)
{
    return m_xProvider->queryContent(m_xIdentifiers->createContentIdentifier(rTarget.aURL));
}

Reference<ucb::XContent> Session::require(const Target& rTarget)
{
    Reference<ucb::XContent> xContent = content(rTarget);
    if (!xContent.is())
        throw Failure(EXIT_NOT_DONE, rTarget.aShown + ": " + absenceCause(rTarget));
    if (rTarget.bFolder && !isFolder(xContent))
        throw Failure(EXIT_NOT_DONE, rTarget.aShown + ": not a folder");
    return xContent;
}

bool Session::isFolder(const Reference<ucb::XContent>& xContent)
{
    static const Sequence<String> aIsFolder { u"IsFolder" };
    bool bFolder = false;
    for (const auto& rValue : getProperties(xContent, aIsFolder))
        if (rValue.ValueState == ucb::PropertyValueState::PROCESSED)
            rValue.Value.get(bFolder);
    return bFolder;
}

std::string Session::absenceCause(const Target& rTarget)
{
    // The provider only says that it found nothing; the system says why.
    struct stat aStatus;
    if (::lstat(toLocal(rTarget.aPath).c_str(), &aStatus) == 0 || errno == ENOENT)
        return "no such file or directory";
    return systemErrorText(errno);
}

Reference<ucb::XContent> Session::topNode() { return Reference<ucb::XContent>(m_xProvider, Query); }

Reference<ucb::XContent> Session::brokerContent(const String& rURL)
{
    Reference<ucb::XContentProvider> xBroker(
        m_xServiceManager->createInstance(BROKER_SERVICE), Query);
    Reference<ucb::XContentIdentifierFactory> xIds(xBroker, Query);
    if (!xBroker.is() || !xIds.is())
        throw Failure(EXIT_NOT_DONE, "the content broker is not available");
    return xBroker->queryContent(xIds->createContentIdentifier(rURL));
}

ucb::ContentTaskStatus Session::execute(const Reference<ucb::XContent>& xContent,
    const char* pCommand, const Any& rArgument, const std::string& rVerb, const std::string& rShown,
    const Reference<ucb::XResultAcceptor>& xAcceptor, bool bAbortOnInterrupt)
{
    Reference<ucb::XCommandTaskProcessor> xProcessor(xContent, Query);
    if (!xProcessor.is())
        throw Failure(EXIT_NOT_DONE, rShown + ": cannot " + rVerb + " this");
    m_xHandler->setSubject(rVerb, rShown, std::exchange(s_aRefusalReason, std::string()));
    ucb::Command aCommand { fromAscii(pCommand), -1, rArgument };
    Reference<ucb::XCommandTask> xTask
        = xProcessor->createCommandTask(aCommand, xAcceptor, m_xEnvironment.get());
    std::optional<InterruptAbort> aInterrupt;
    if (bAbortOnInterrupt)
        aInterrupt.emplace(Reference<ucb::XContentTask>(xTask.get()));
    xTask->execute();
    return xTask->getStatus();
}

void Session::explainRefusal(const std::string& rReason) { s_aRefusalReason = rReason; }

Sequence<ucb::PropertyValueInfo> Session::getProperties(
    const Reference<ucb::XContent>& xContent, const Sequence<String>& rNames)
{
    std::vector<beans::PropertyValue> aValues;
    for (const String& rName : rNames)
        aValues.push_back(
            beans::PropertyValue { rName, -1, Any(), beans::PropertyState::DIRECT_VALUE });
    return runPropertyTask(
        xContent, ucb::PropertyTaskType::GET, Sequence<beans::PropertyValue>(std::move(aValues)));
}

Sequence<ucb::PropertyValueInfo> Session::getProperties(
    const Reference<ucb::XContent>& xContent, const Sequence<beans::PropertyValue>& rRequest)
{
    return runPropertyTask(xContent, ucb::PropertyTaskType::GET, rRequest);
}

Sequence<ucb::PropertyValueInfo> Session::setProperties(const Reference<ucb::XContent>& xContent,
    const Sequence<beans::PropertyValue>& rValues, const std::string& rShown)
{
    m_xHandler->setSubject("change", rShown, "");
    return runPropertyTask(xContent, ucb::PropertyTaskType::SET, rValues);
}

Sequence<ucb::PropertyValueInfo> Session::runPropertyTask(const Reference<ucb::XContent>& xContent,
    ucb::PropertyTaskType eType, const Sequence<beans::PropertyValue>& rValues)
{
    Reference<ucb::XPropertyTaskProcessor> xProcessor(xContent, Query);
    if (!xProcessor.is())
        return {};
    Reference<ucb::XPropertyTask> xTask
        = xProcessor->createPropertyTask(eType, rValues, m_xEnvironment.get());
    xTask->execute();
    return xTask->getProperties();
}

int Session::endOfReading(int nExit)
{
    if (LEAKS_CHECKED)
        return nExit;
    // Nothing is left to write once the output is out, and a command that
    // only read changed nothing that teardown would save. Tearing down what
    // it read is all that is left: every content disposed and unregistered,
    // each child of a listed folder among them, and their memory given back,
    // which takes a large listing a tenth of its time for nothing anyone sees.
    m_rOutput.close();
    std::fflush(stderr);
    _exit(nExit);
}

void Session::reportStatus(ucb::ContentTaskStatus eStatus)
{
    if (m_rOutput.json())
        m_rOutput.record(
            JsonRecord("task").raw("status", jsonString(std::string(statusName(eStatus)))));
}

} // namespace vdesk

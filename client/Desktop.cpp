/*
 * Gives a client direct calls over the content provider: a path or file URI becomes an identifier,
 * the identifier a content, and the content then runs commands or property tasks. Commands go
 * through execute and property access through runPropertyTask, and both pass the same task
 * environment, whose handler asks the client's answer function. When a request is answered with an
 * abort, the handler leaves its message in a thread-local string, which execute reads on the same
 * thread once the task is over. Failures recognised here leave as ClientError, with a path, URL or
 * service name as the subject.
 */
#include <vona/client/Desktop.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <com/kel/vona/loader.hpp>
#include <com/kel/vona/registry.hpp>
#include <vona/Path.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>
#include <vona/WorkingFolder.hpp>
#include <vona/client/ClientError.hpp>
#include <vona/client/RegistrySearch.hpp>

#include "ActiveDataSink.hpp"
#include "ProviderStart.hpp"

namespace com::kel::vona::client {

namespace {

// Large enough that a big file costs few calls.
constexpr Int32 READ_CHUNK = 1 << 20;

// The cause of the last request that this thread's task was answered abort to: the task only
// says that it was aborted.
thread_local std::string s_aAbortCause;

} // namespace

// The client's answer function, replaceable while tasks ask it.
struct Desktop::AnswerSlot {
    std::mutex aMutex;
    InteractionFunction fAnswer;
};

namespace {

// The handler shares ownership of the slot, so it can still be asked after the Desktop that made
// it is gone.
Reference<task::XInteractionHandler> makeRecordingHandler(
    std::shared_ptr<Desktop::AnswerSlot> pSlot)
{
    return makeInteractionHandler([pSlot](const Interaction& rInteraction) {
        // The function is copied under the lock and called without it. An answer function can
        // therefore call setInteractionHandler itself without a deadlock, and a slow one does not
        // hold up its replacement.
        InteractionFunction fAnswer;
        {
            std::lock_guard aLock(pSlot->aMutex);
            fAnswer = pSlot->fAnswer;
        }
        // Until a function is set, each request is answered with ABORT.
        const Answer eAnswer = fAnswer ? fAnswer(rInteraction) : Answer::ABORT;
        // An answer that the request does not offer also records the message, though it is
        // returned unchanged.
        if (eAnswer == Answer::ABORT || !rInteraction.offers(eAnswer))
            s_aAbortCause = rInteraction.message();
        return eAnswer;
    });
}

// The provider only says that it found nothing; the system says why.
std::string absenceCause(const std::string& rPath)
{
    struct stat aStatus;
    // If lstat succeeds, the path is there now although the provider found nothing, and errno
    // holds no cause; the plain wording serves for that case too. Since lstat does not follow
    // links, a dangling link counts as present.
    if (::lstat(rPath.c_str(), &aStatus) == 0 || errno == ENOENT)
        return "no such file or directory";
    return systemErrorText(errno);
}

// "scheme:" before any "/": a URI, though a relative path could in principle be spelt so.
bool looksLikeUri(std::string_view aText)
{
    const std::size_t nColon = aText.find(':');
    if (nColon == std::string_view::npos || nColon == 0
        || !std::isalpha(static_cast<unsigned char>(aText[0])))
        return false;
    return std::all_of(aText.begin(), aText.begin() + nColon,
        [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// Relative paths are taken from where the program runs, as the shell's tools take them; in a
// folder that is gone they name nothing.
std::string currentFolder()
{
    std::string aPath;
    if (const int nError = workingFolder(aPath))
        throw ClientError("working folder", systemErrorText(nError));
    return aPath;
}

Reference<lang::XMultiServiceFactory> bootServiceManager(const std::string& rRegistryPath)
{
    try {
        return createServiceManager(rRegistryPath);
    } catch (const lang::Exception& rFailure) {
        throw ClientError(rRegistryPath,
            "cannot be read as a component registry: " + std::string(rFailure.what()));
    }
}

// A service can fail to start with an exception or with an empty reference. Both become
// ClientError, so callers can query the result without testing it.
Reference<lang::XInterface> createService(
    const Reference<lang::XMultiServiceFactory>& xServiceManager, std::u16string_view aName)
{
    Reference<lang::XInterface> xService;
    try {
        xService = xServiceManager->createInstance(String(aName));
    } catch (const lang::Exception& rFailure) {
        throw ClientError(toUtf8(aName), "cannot be started: " + std::string(rFailure.what()));
    }
    if (!xService.is())
        throw ClientError(toUtf8(aName), "no component of the registry offers this service");
    return xService;
}

// The last match wins, so this is the latest deletion as long as the list runs in order of
// deletion. For the originals a, b, a it returns the third item.
ucb::TrashedContent latestDeletion(
    const std::vector<ucb::TrashedContent>& rTrashed, const String& rOriginal)
{
    const ucb::TrashedContent* pFound = nullptr;
    for (const ucb::TrashedContent& rItem : rTrashed) {
        if (rItem.OriginalURL == rOriginal)
            pFound = &rItem;
    }
    if (!pFound)
        throw ClientError(Desktop::pathOf(rOriginal), "not in the trash");
    return *pFound;
}

} // namespace

Desktop::Desktop()
    : Desktop(findRegistry())
{
}

Desktop::Desktop(const std::string& rRegistryPath)
    : m_xServiceManager(bootServiceManager(rRegistryPath))
{
    // This must come before the service is created, because the provider reads the polling
    // interval when it starts. A registry that cannot be read has already thrown by now and leaves
    // the flag as it was.
    noteProviderStarting();
    Reference<lang::XInterface> xProvider = createService(m_xServiceManager, services::PROVIDER);
    m_xProvider = Reference<ucb::XContentProvider>(xProvider, Query);
    m_xIdentifiers = Reference<ucb::XContentIdentifierFactory>(xProvider, Query);
    if (!m_xProvider.is() || !m_xIdentifiers.is())
        throw ClientError(toUtf8(services::PROVIDER), "the service is not a content provider");
    // The Desktop and the handler share one slot, so a function set later also answers for the
    // environment made here.
    auto pSlot = std::make_shared<AnswerSlot>();
    m_pAnswerSlot = pSlot;
    m_xEnvironment = makeTaskEnvironment(makeRecordingHandler(std::move(pSlot)));
}

// An empty function brings back the abort for each request. A request that has already copied the
// old function out is still answered by it.
void Desktop::setInteractionHandler(InteractionFunction fAnswer)
{
    std::lock_guard aLock(m_pAnswerSlot->aMutex);
    m_pAnswerSlot->fAnswer = std::move(fAnswer);
}

Reference<ucb::XContent> Desktop::content(std::string_view aPathOrUri) const
{
    const String aIdentifier = identifierOf(aPathOrUri);
    Reference<ucb::XContent> xContent;
    try {
        xContent = m_xProvider->queryContent(m_xIdentifiers->createContentIdentifier(aIdentifier));
    } catch (const ucb::IllegalIdentifierException&) {
        throw ClientError(pathOf(aIdentifier), "the provider does not take this identifier");
    }
    // An empty reference does not leave this method. The cause is looked up after the query, so it
    // describes the disk as it is then.
    if (!xContent.is())
        throw ClientError(pathOf(aIdentifier), absenceCause(pathOf(aIdentifier)));
    return xContent;
}

// The provider object itself serves as the top node; the reference is empty if it does not offer
// XContent.
Reference<ucb::XContent> Desktop::topNode() const
{
    return Reference<ucb::XContent>(m_xProvider, Query);
}

// The URL goes to the broker as it stands, without the path and URI handling of content().
Reference<ucb::XContent> Desktop::brokerContent(std::u16string_view aURL) const
{
    Reference<lang::XInterface> xService = createService(m_xServiceManager, services::BROKER);
    Reference<ucb::XContentProvider> xBroker(xService, Query);
    Reference<ucb::XContentIdentifierFactory> xIdentifiers(xService, Query);
    if (!xBroker.is() || !xIdentifiers.is())
        throw ClientError(toUtf8(services::BROKER), "the service is not a content provider");
    Reference<ucb::XContent> xContent;
    try {
        xContent = xBroker->queryContent(xIdentifiers->createContentIdentifier(String(aURL)));
    } catch (const ucb::IllegalIdentifierException&) {
        throw ClientError(toUtf8(aURL), "no provider takes this URL");
    }
    if (!xContent.is())
        throw ClientError(toUtf8(aURL), "no such content");
    return xContent;
}

std::vector<Reference<ucb::XContent>> Desktop::listChildren(
    const Reference<ucb::XContent>& xFolder, OpenMode eMode) const
{
    // The acceptor fills this local list by reference, so it must not be called once execute has
    // returned. If the command fails, execute throws and no partial list gets out.
    std::vector<Reference<ucb::XContent>> aChildren;
    ucb::OpenCommandArgument aArgument;
    aArgument.Mode = Int32(eMode);
    execute(xFolder, commands::OPEN, Any(aArgument),
        makeResultAcceptor(
            [&](const Reference<ucb::XContent>& xChild) { aChildren.push_back(xChild); }));
    return aChildren;
}

PropertyValues Desktop::getProperties(
    const Reference<ucb::XContent>& xContent, const std::vector<std::u16string_view>& rNames) const
{
    // A GET request has the same form as a SET request, with the values left empty.
    std::vector<beans::PropertyValue> aRequest;
    for (std::u16string_view aName : rNames)
        aRequest.push_back(
            beans::PropertyValue { String(aName), -1, Any(), beans::PropertyState::DIRECT_VALUE });
    return PropertyValues(runPropertyTask(
        xContent, ucb::PropertyTaskType::GET, Sequence<beans::PropertyValue>(std::move(aRequest))));
}

PropertyValues Desktop::setProperties(const Reference<ucb::XContent>& xContent,
    const std::vector<beans::PropertyValue>& rValues) const
{
    return PropertyValues(runPropertyTask(
        xContent, ucb::PropertyTaskType::SET, Sequence<beans::PropertyValue>(rValues)));
}

// No status is checked here, unlike in execute, so callers judge the outcome by the returned
// values.
Sequence<ucb::PropertyValueInfo> Desktop::runPropertyTask(const Reference<ucb::XContent>& xContent,
    ucb::PropertyTaskType eType, const Sequence<beans::PropertyValue>& rValues) const
{
    Reference<ucb::XPropertyTaskProcessor> xProcessor(xContent, Query);
    if (!xProcessor.is())
        throw ClientError(pathOf(xContent), "this content has no properties");
    Reference<ucb::XPropertyTask> xTask
        = xProcessor->createPropertyTask(eType, rValues, m_xEnvironment);
    xTask->execute();
    return xTask->getProperties();
}

void Desktop::execute(const Reference<ucb::XContent>& xContent, std::u16string_view aCommand,
    const Any& rArgument, const Reference<ucb::XResultAcceptor>& xAcceptor) const
{
    // Taken first because pathOf throws on an empty reference, before the content is used.
    const std::string aSubject = pathOf(xContent);
    const std::string aVerb = toUtf8(aCommand);
    Reference<ucb::XCommandTaskProcessor> xProcessor(xContent, Query);
    if (!xProcessor.is())
        throw ClientError(aSubject, "this content takes no commands");
    Reference<ucb::XCommandTask> xTask;
    try {
        xTask = xProcessor->createCommandTask(
            ucb::Command { String(aCommand), -1, rArgument }, xAcceptor, m_xEnvironment);
        // Cleared just before the run, so that a cause left on this thread by an earlier command
        // or property task is not reported for this one.
        s_aAbortCause.clear();
        xTask->execute();
    } catch (const ucb::UnsupportedCommandException&) {
        throw ClientError(aSubject, "no command \"" + aVerb + "\" for this content");
    } catch (const lang::IllegalArgumentException&) {
        throw ClientError(aSubject, "the command \"" + aVerb + "\" does not take this argument");
    }
    // An aborted task is recognised by its status, not by an exception. For the verb "copy" on
    // /a/b with the recorded message "disk full", the error reads "/a/b: copy failed: disk full".
    if (xTask->getStatus() != ucb::ContentTaskStatus::DONE)
        throw ClientError(aSubject,
            aVerb + " failed: " + (s_aAbortCause.empty() ? std::string("aborted") : s_aAbortCause));
}

std::string Desktop::readData(const Reference<ucb::XContent>& xFile) const
{
    // A folder's "open" lists it; it has no data to give.
    if (getProperties(xFile, { properties::IS_FOLDER }).get<bool>(properties::IS_FOLDER) == true)
        throw ClientError(pathOf(xFile), "is a folder, which has no data to read");
    Reference<ActiveDataSink> xSink(new ActiveDataSink());
    ucb::OpenCommandArgument aArgument;
    // The provider receives the same object that xSink keeps alive, so the stream it sets can be
    // fetched after the command.
    aArgument.Sink = Reference<lang::XInterface>(static_cast<io::XActiveDataSink*>(xSink.get()));
    execute(xFile, commands::OPEN, Any(aArgument));
    const Reference<io::XInputStream> xStream = xSink->getInputStream();
    // A command that ends as DONE does not by itself prove that a stream was set.
    if (!xStream.is())
        throw ClientError(pathOf(xFile), "the provider handed over no data");
    std::string aData;
    Sequence<Int8> aChunk;
    try {
        // The append goes by the size of aChunk, not by the returned count, so readSomeBytes has
        // to fit the sequence to what it read. A file of 2.5 MiB takes at least three reads with
        // data and a last one that returns zero.
        while (xStream->readSomeBytes(aChunk, READ_CHUNK) > 0)
            aData.append(reinterpret_cast<const char*>(aChunk.begin()), aChunk.size());
    } catch (const io::IOException& rFailure) {
        // The throw below skips the normal close, so this path needs its own.
        xStream->closeInput();
        throw ClientError(pathOf(xFile), "cannot be read: " + std::string(rFailure.what()));
    }
    xStream->closeInput();
    return aData;
}

Reference<ucb::XTrashCan> Desktop::trashCan() const
{
    Reference<ucb::XTrashCan> xTrash(brokerContent(trashcan::URL), Query);
    if (!xTrash.is())
        throw ClientError(toUtf8(trashcan::URL), "the content is not a trash can");
    return xTrash;
}

ucb::TrashedContent Desktop::trash(const Reference<ucb::XContent>& xContent) const
{
    // Read before the deletion, because the trash is then searched for the URL that the content
    // had at its original place.
    const String aIdentifier = xContent->getIdentifier()->getContentIdentifier();
    execute(xContent, commands::DELETE, Any(true));
    return latestDeletion(trashedContents(), aIdentifier);
}

// The place may be the item's own location in the trash or the one it was deleted from, and the
// first is tried first. If /a/x was deleted twice, naming /a/x brings back the item listed last;
// the other has to be named by its place in the trash. Without a match, latestDeletion throws.
void Desktop::restore(std::string_view aPlace) const
{
    const String aNamed = identifierOf(aPlace);
    const std::vector<ucb::TrashedContent> aTrashed = trashedContents();
    String aTrashURL;
    for (const ucb::TrashedContent& rItem : aTrashed) {
        if (rItem.TrashURL == aNamed)
            aTrashURL = aNamed;
    }
    if (aTrashURL.empty())
        aTrashURL = latestDeletion(aTrashed, aNamed).TrashURL;
    // content() takes a path or a file URI, so the identifier is turned back into a path.
    execute(content(pathOf(aTrashURL)), commands::UNDELETE);
}

std::vector<ucb::TrashedContent> Desktop::trashedContents() const
{
    const Sequence<ucb::TrashedContent> aTrashed = trashCan()->getTrashedContents();
    return std::vector<ucb::TrashedContent>(aTrashed.begin(), aTrashed.end());
}

std::vector<ucb::PurgedContent> Desktop::emptyTrash(
    const std::vector<String>& rTrashURLs, Int32 nOlderThanDays) const
{
    Sequence<ucb::PurgedContent> aPurged;
    // A ClientError from trashCan() passes through this block unchanged; just a refused argument
    // is reworded.
    try {
        aPurged
            = trashCan()->purgeTrashedContents(Sequence<String>(rTrashURLs), nOlderThanDays, {});
    } catch (const lang::IllegalArgumentException& rFailure) {
        throw ClientError("trash", "nothing was deleted: " + std::string(rFailure.what()));
    }
    return std::vector<ucb::PurgedContent>(aPurged.begin(), aPurged.end());
}

String Desktop::identifierOf(std::string_view aPathOrUri)
{
    std::string aPath(aPathOrUri);
    // Percent sequences are decoded for URIs alone: the plain path "/a%20b" is not decoded here.
    if (looksLikeUri(aPath)) {
        const std::optional<std::string> aDecoded = fileUriToPath(aPathOrUri);
        if (!aDecoded)
            throw ClientError(aPath, "not a local file URI");
        aPath = *aDecoded;
    }
    // Checked after decoding, so that a URI with an empty path is caught too, and before the first
    // character is read. Joined to the working folder, an empty path would name that folder.
    if (aPath.empty())
        throw ClientError("path", "an empty path was given");
    // Joining comes before normalising, so that leading ".." steps have a folder to act on.
    if (aPath[0] != '/')
        aPath = joinPath(currentFolder(), aPath);
    return fileIdentifier(pathToString(normalizePath(aPath)));
}

std::string Desktop::pathOf(const String& rIdentifier)
{
    const std::optional<String> aPath = identifierPath(rIdentifier);
    // Where an identifier has no path, its own text is returned, which still gives error messages
    // a subject.
    return aPath ? stringToPath(*aPath) : toUtf8(rIdentifier);
}

std::string Desktop::pathOf(const Reference<ucb::XContent>& xContent)
{
    if (!xContent.is())
        throw ClientError("content", "an empty reference was given for a content");
    return pathOf(xContent->getIdentifier()->getContentIdentifier());
}

} // namespace com::kel::vona::client

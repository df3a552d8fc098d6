#pragma once

/// @file
/// Module com.kel.vona.ucb: contents, their commands, properties, tasks and events, the trash can.

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/task.hpp>
#include <com/kel/vona/util.hpp>
#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>
#include <vona/Type.hpp>

namespace com::kel::vona::ucb {

enum class ContentTaskStatus : Int32 { CREATED = 0, RUNNING = 1, DONE = 2, ABORTED = 3 };
VONA_ENUM(ContentTaskStatus, com.kel.vona.ucb.ContentTaskStatus)

enum class PropertyTaskType : Int32 { GET = 0, SET = 1 };
VONA_ENUM(PropertyTaskType, com.kel.vona.ucb.PropertyTaskType)

/// What became of one property of a property task.
enum class PropertyValueState : Int32 {
    UNPROCESSED = 0,
    PROCESSED = 1,
    INVALID_NAME = 2,
    INVALID_TYPE = 3
};
VONA_ENUM(PropertyValueState, com.kel.vona.ucb.PropertyValueState)

/// The kind of an input/output failure in an InteractiveIOException.
enum class IOErrorCode : Int32 {
    ABORT = 0,
    ACCESS_DENIED = 1,
    ALREADY_EXISTING = 2,
    BAD_CRC = 3,
    CANT_CREATE = 4,
    CANT_READ = 5,
    CANT_SEEK = 6,
    CANT_TELL = 7,
    CANT_WRITE = 8,
    CURRENT_DIRECTORY = 9,
    DEVICE_NOT_READY = 10,
    DIFFERENT_DEVICES = 11,
    GENERAL = 12,
    INVALID_ACCESS = 13,
    INVALID_CHARACTER = 14,
    INVALID_DEVICE = 15,
    INVALID_LENGTH = 16,
    INVALID_PARAMETER = 17,
    IS_WILDCARD = 18,
    LOCKING_VIOLATION = 19,
    MISPLACED_CHARACTER = 20,
    NAME_TOO_LONG = 21,
    NOT_EXISTING = 22,
    NOT_EXISTING_PATH = 23,
    NOT_SUPPORTED = 24,
    NO_DIRECTORY = 25,
    NO_FILE = 26,
    OUT_OF_DISK_SPACE = 27,
    OUT_OF_FILE_HANDLES = 28,
    OUT_OF_MEMORY = 29,
    PENDING = 30,
    RECURSIVE = 31,
    UNKNOWN = 32,
    WRITE_PROTECTED = 33,
    WRONG_FORMAT = 34,
    WRONG_VERSION = 35
};
VONA_ENUM(IOErrorCode, com.kel.vona.ucb.IOErrorCode)

class XContent;
class XContentIdentifier;

/// A command to run: its name (or handle) and its argument.
struct Command {
    VONA_STRUCT(com.kel.vona.ucb.Command)
    String Name;
    Int32 Handle = -1;
    Any Argument;

    bool operator==(const Command&) const = default;
};

/// A command as a content declares it: its name, handle and argument type.
struct CommandInfo {
    VONA_STRUCT(com.kel.vona.ucb.CommandInfo)
    String Name;
    Int32 Handle = -1;
    vona::Type ArgType;

    bool operator==(const CommandInfo&) const = default;
};

/// A kind of content that a content creator can make.
struct ContentInfo {
    VONA_STRUCT(com.kel.vona.ucb.ContentInfo)
    String Type;
    Int32 Attributes = 0;

    bool operator==(const ContentInfo&) const = default;
};

/// Argument of "open": Mode 0 all children, 1 folders only, 3 documents only; Sink receives
/// the data of a document.
struct OpenCommandArgument {
    VONA_STRUCT(com.kel.vona.ucb.OpenCommandArgument)
    Int32 Mode = 0;
    Int32 Priority = 0;
    Reference<lang::XInterface> Sink;
    Sequence<beans::Property> Properties;

    bool operator==(const OpenCommandArgument&) const = default;
};

/// A property as a property task answers it: its value and its state.
struct PropertyValueInfo : beans::PropertyValue {
    VONA_STRUCT(com.kel.vona.ucb.PropertyValueInfo)
    PropertyValueState ValueState = PropertyValueState::UNPROCESSED;

    bool operator==(const PropertyValueInfo&) const = default;
};

/// A change of a content (see ContentAction for what Content and Id are).
struct ContentEvent : lang::EventObject {
    VONA_STRUCT(com.kel.vona.ucb.ContentEvent)
    Int32 Action = 0;
    Reference<XContent> Content;
    Reference<XContentIdentifier> Id;
};

/// Values of ContentEvent::Action.
namespace ContentAction {
inline constexpr Int32 INSERTED = 0;
inline constexpr Int32 REMOVED = 1;
inline constexpr Int32 DELETED = 2;
inline constexpr Int32 EXCHANGED = 4;
inline constexpr Int32 SEARCH_MATCHED = 128;
} // namespace ContentAction

/// A change of a task's status.
struct ContentTaskEvent : lang::EventObject {
    VONA_STRUCT(com.kel.vona.ucb.ContentTaskEvent)
    ContentTaskStatus OldStatus = ContentTaskStatus::CREATED;
    ContentTaskStatus NewStatus = ContentTaskStatus::CREATED;
};

/// An identifier that the provider does not take.
class IllegalIdentifierException : public lang::Exception {
public:
    VONA_EXCEPTION(com.kel.vona.ucb.IllegalIdentifierException)
    using lang::Exception::Exception;
};

/// A command that the content does not have.
class UnsupportedCommandException : public lang::Exception {
public:
    VONA_EXCEPTION(com.kel.vona.ucb.UnsupportedCommandException)
    using lang::Exception::Exception;
};

/// An interaction request for a failure of the file system, with its kind of failure.
class InteractiveIOException : public task::ClassifiedInteractionRequest {
public:
    VONA_EXCEPTION(com.kel.vona.ucb.InteractiveIOException)
    InteractiveIOException() = default;
    InteractiveIOException(const String& rMessage, const Reference<lang::XInterface>& xContext,
        task::InteractionClassification eClassification, IOErrorCode eCode)
        : ClassifiedInteractionRequest(rMessage, xContext, eClassification)
        , Code(eCode)
    {
    }

    IOErrorCode Code = IOErrorCode::GENERAL;
};

/// An interaction request of the provider's own, told apart by its ID (see
/// vona/DesktopRequests.hpp).
class InteractivePLIXOException : public task::ClassifiedInteractionRequest {
public:
    VONA_EXCEPTION(com.kel.vona.ucb.InteractivePLIXOException)
    InteractivePLIXOException() = default;
    InteractivePLIXOException(const String& rMessage, const Reference<lang::XInterface>& xContext,
        task::InteractionClassification eClassification, Int32 nID,
        const Sequence<String>& rArguments)
        : ClassifiedInteractionRequest(rMessage, xContext, eClassification)
        , ID(nID)
        , Arguments(rArguments)
    {
    }

    Int32 ID = 0;
    Sequence<String> Arguments;
};

/// The identifier of a content: "file://" + the path for the desktop provider.
class XContentIdentifier : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentIdentifier)
    virtual String getContentIdentifier() = 0;
    virtual String getContentProviderScheme() = 0;
};

/// Hears content events (see ContentAction).
class XContentEventListener : public lang::XEventListener {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentEventListener)
    virtual void contentEvent(const ContentEvent& rEvent) = 0;
};

/// The client side of a task environment: told of every status change of its tasks.
class XContentTaskClient : public lang::XEventListener {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentTaskClient)
    virtual void contentTaskEvent(const ContentTaskEvent& rEvent) = 0;
};

/// What a client hands to its tasks: where status changes go and who answers interactions.
class XContentTaskEnvironment : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentTaskEnvironment)
    virtual Reference<XContentTaskClient> getClient() = 0;
    virtual Reference<task::XInteractionHandler> getInteractionHandler() = 0;
};

/// A task: start() runs it on a thread of its own, execute() on the caller's.
class XContentTask : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentTask)
    virtual void start() = 0;
    virtual void execute() = 0;
    virtual void abort() = 0;
    virtual ContentTaskStatus getStatus() = 0;
    virtual Reference<XContentTaskEnvironment> getEnvironment() = 0;
};

/// A task that runs a command.
class XCommandTask : public XContentTask {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XCommandTask)
    virtual Command getCommand() = 0;
};

/// A task that reads or writes properties; getProperties() answers once it is done.
class XPropertyTask : public XContentTask {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XPropertyTask)
    virtual PropertyTaskType getType() = 0;
    virtual Sequence<PropertyValueInfo> getProperties() = 0;
};

/// Receives the results of a command: either piece by piece through partialResult (when it
/// answers true to usePartialResultChannel) or all at once through completeResult.
class XResultAcceptor : public lang::XEventListener {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XResultAcceptor)
    virtual bool usePartialResultChannel() = 0;
    virtual void partialResult(const Any& rResult) = 0;
    virtual void completeResult(const Any& rResult) = 0;
};

/// The commands that a content has.
class XCommandInfo : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XCommandInfo)
    virtual Sequence<CommandInfo> getCommands() = 0;
    virtual CommandInfo getCommandInfoByName(const String& rName) = 0;
    virtual CommandInfo getCommandInfoByHandle(Int32 nHandle) = 0;
    virtual bool hasCommandByName(const String& rName) = 0;
    virtual bool hasCommandByHandle(Int32 nHandle) = 0;
};

/// Makes the command tasks of a content.
class XCommandTaskProcessor : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XCommandTaskProcessor)
    virtual Reference<XCommandTask> createCommandTask(const Command& rCommand,
        const Reference<XResultAcceptor>& xAcceptor,
        const Reference<XContentTaskEnvironment>& xEnvironment)
        = 0;
    virtual Reference<XCommandInfo> getCommandsInfo() = 0;
};

/// Property tasks, the description of the properties, and the registration for their changes.
/// An empty name list registers a listener for every property.
class XPropertyTaskProcessor : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XPropertyTaskProcessor)
    virtual Reference<XPropertyTask> createPropertyTask(PropertyTaskType eType,
        const Sequence<beans::PropertyValue>& rProperties,
        const Reference<XContentTaskEnvironment>& xEnvironment)
        = 0;
    virtual Reference<beans::XPropertySetInfo> getPropertySetInfo() = 0;
    virtual void addPropertiesChangeListener(const Sequence<String>& rPropertyNames,
        const Reference<beans::XPropertiesChangeListener>& xListener)
        = 0;
    virtual void removePropertiesChangeListener(const Sequence<String>& rPropertyNames,
        const Reference<beans::XPropertiesChangeListener>& xListener)
        = 0;
};

/// A node of the content tree: its identifier, its content type and its content event listeners.
class XContent : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContent)
    virtual Reference<XContentIdentifier> getIdentifier() = 0;
    virtual String getContentType() = 0;
    virtual void addContentEventListener(const Reference<XContentEventListener>& xListener) = 0;
    virtual void removeContentEventListener(const Reference<XContentEventListener>& xListener) = 0;
};

/// A folder that makes new contents of the types it names.
class XContentCreator : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentCreator)
    virtual Sequence<ContentInfo> queryCreatableContentsInfo() = 0;
    virtual Reference<XContent> createNewContent(const ContentInfo& rInfo) = 0;
};

/// Finds the content of an identifier (the provider, or the broker for every scheme).
class XContentProvider : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentProvider)
    virtual Reference<XContent> queryContent(const Reference<XContentIdentifier>& xIdentifier) = 0;
    virtual Int32 compareContentIds(
        const Reference<XContentIdentifier>& xFirst, const Reference<XContentIdentifier>& xSecond)
        = 0;
};

/// Makes identifiers from their text.
class XContentIdentifierFactory : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XContentIdentifierFactory)
    virtual Reference<XContentIdentifier> createContentIdentifier(const String& rIdentifier) = 0;
};

/// An item in the trash: where it is, where it came from, when it was deleted (local time) and
/// its size in bytes (of its files and links, folders counted in full; -1 when unknown).
/// State is "trashed" for a recorded item, "found" for an item in the trash that no record names
/// (restorable all the same), "damaged" for a record that cannot be followed (both URLs empty).
struct TrashedContent {
    VONA_STRUCT(com.kel.vona.ucb.TrashedContent)
    String TrashURL;
    String OriginalURL;
    util::DateTime DeletionDate;
    String State = u"trashed";
    Int64 Size = -1;
    // For a "damaged" one: the file that holds its record, and why it is damaged.
    String RecordURL;
    String Problem;
    bool operator==(const TrashedContent&) const = default;
};

/// An item that a purge of the trash dealt with: Error is empty when it is gone with its record,
/// else why it (or part of it) is still there, listed.
struct PurgedContent {
    VONA_STRUCT(com.kel.vona.ucb.PurgedContent)
    TrashedContent Item;
    String Error;
    bool operator==(const PurgedContent&) const = default;
};

/// The trash can content: records an item that was moved into the trash, and tells what the
/// trash holds.
class XTrashCan : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XTrashCan)
    virtual void trashContent(const Reference<XPropertyTaskProcessor>& Properties,
        const Reference<XContentIdentifier>& Identifier)
        = 0;
    /// The recorded items that are still in the trash, oldest first (an item trashed more than
    /// once is listed with its latest deletion), then the found and the damaged ones.
    virtual Sequence<TrashedContent> getTrashedContents() = 0;
    /// The item that getTrashedContents would give for URL: the one at that place in the trash,
    /// else the latest deletion of that original place; none (an empty sequence) when the trash
    /// holds no such item. An item that a record names is found by reading that record alone
    /// (and, for an original place, the records that tell original places).
    virtual Sequence<TrashedContent> findTrashedContent(const String& URL) = 0;
    /// Deletes items of the trash for good: those whose TrashURL is listed in TrashURLs (every
    /// item when it is empty; damaged records are never followed) that were deleted at least
    /// OlderThanDays days ago (0: whenever). An item's record goes only after the item. Progress
    /// (may be empty) hears the bytes removed. Throws lang::IllegalArgumentException, before
    /// anything is deleted, for a URL that names no item of the trash.
    virtual Sequence<PurgedContent> purgeTrashedContents(const Sequence<String>& TrashURLs,
        Int32 OlderThanDays, const Reference<task::XProgressHandler>& Progress)
        = 0;
};

/// Tells whether a content meets search criteria; it reads the content's properties through
/// property tasks run in the given environment.
class XSearchCriteriaMatcher : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XSearchCriteriaMatcher)
    virtual bool matches(const Reference<XPropertyTaskProcessor>& xContent,
        const Reference<XContentTaskEnvironment>& xEnvironment)
        = 0;
};

/// Makes search criteria matchers.
class XSearchCriteriaMatcherFactory : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.ucb.XSearchCriteriaMatcherFactory)
    virtual Reference<XSearchCriteriaMatcher> createSearchCriteriaMatcher(
        const Sequence<plixo::SearchCriterium>& rCriteria)
        = 0;
};

} // namespace com::kel::vona::ucb

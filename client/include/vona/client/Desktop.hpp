#pragma once

/// @file
/// A client's connection to the desktop provider.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/client/Adapters.hpp>
#include <vona/client/Names.hpp>
#include <vona/client/PropertyValues.hpp>

namespace com::kel::vona::client {

/// The service manager booted from the component registry, the desktop provider and the task
/// environment that the tasks run through this object use. Every failure is a ClientError
/// that names the path (or service) and the cause; no call returns an empty reference.
///
/// Paths are the system's bytes ("/home/u/Desktop", or relative to the working folder); a path
/// may also be given as a file URI ("file:///home/u/My%20Files"): text that begins with a URI
/// scheme ("file:", "http:") is taken as a URI. The provider's identifiers are
/// "file://" + the raw path (see identifierOf).
///
/// A Desktop may be used from several threads at once; the tasks it runs run on the calling
/// thread. Copies share the connection and the interaction handler. Contents stay valid after the
/// Desktop is gone, as long as references to them are held; the service manager's libraries stay
/// loaded for the life of the process.
class Desktop {
public:
    /// Boots from the registry that findRegistry() finds.
    Desktop();
    /// Boots from the registry file at rRegistryPath.
    explicit Desktop(const std::string& rRegistryPath);

    /// The service manager, for the services that this class does not wrap.
    const Reference<lang::XMultiServiceFactory>& serviceManager() const
    {
        return m_xServiceManager;
    }

    /// Who answers the interaction requests of the tasks run from now on. Without one (or
    /// with an empty function) every request is answered abort, and the command fails with a
    /// ClientError that names the request's cause.
    void setInteractionHandler(InteractionFunction fAnswer);

    /// The content at a path or file URI. Throws when nothing is there, naming why
    /// ("no such file or directory", "permission denied").
    Reference<ucb::XContent> content(std::string_view aPathOrUri) const;
    /// The invisible top node of the desktop tree: the root folder, the home folder and the
    /// desktop's items are its children.
    Reference<ucb::XContent> topNode() const;
    /// A content of another provider (the trash can) through the content broker.
    Reference<ucb::XContent> brokerContent(std::u16string_view aURL) const;

    /// The children of a folder ("open" in the given mode), in the folder's order.
    std::vector<Reference<ucb::XContent>> listChildren(
        const Reference<ucb::XContent>& xFolder, OpenMode eMode = OpenMode::ALL) const;
    /// Reads the named properties in one property task (one file status for all of them).
    PropertyValues getProperties(const Reference<ucb::XContent>& xContent,
        const std::vector<std::u16string_view>& rNames) const;
    /// Writes the given properties in one property task; the answer tells, per property,
    /// whether it was written (PROCESSED) or why not.
    PropertyValues setProperties(const Reference<ucb::XContent>& xContent,
        const std::vector<beans::PropertyValue>& rValues) const;
    /// Runs a command on this thread and returns when it is done. Throws when the content
    /// has no such command or the task ended aborted (naming the interaction's cause).
    void execute(const Reference<ucb::XContent>& xContent, std::u16string_view aCommand,
        const Any& rArgument = Any(), const Reference<ucb::XResultAcceptor>& xAcceptor = {}) const;

    /// The bytes of a file ("open" with a data sink, the stream read on this thread).
    std::string readData(const Reference<ucb::XContent>& xFile) const;

    /// Moves the content into the trash and returns its record there (where it is kept).
    ucb::TrashedContent trash(const Reference<ucb::XContent>& xContent) const;
    /// Moves an item of the trash back to where it was deleted from. rPlace is its place in
    /// the trash (a record's TrashURL) or its original place (its latest deletion), as a path,
    /// file URI or identifier.
    void restore(std::string_view aPlace) const;
    /// What the trash holds, oldest deletion first (see ucb::XTrashCan).
    std::vector<ucb::TrashedContent> trashedContents() const;
    /// Deletes items of the trash for good: those whose TrashURL is listed (all when none is),
    /// deleted at least nOlderThanDays days ago. Returns what became of each.
    std::vector<ucb::PurgedContent> emptyTrash(
        const std::vector<String>& rTrashURLs = {}, Int32 nOlderThanDays = 0) const;

    /// The provider's identifier for a path or file URI: "file://" + the absolute path,
    /// normalised, nothing escaped; a relative path is taken from the working folder. Throws
    /// for an empty path or a URI that is not a local file's.
    static String identifierOf(std::string_view aPathOrUri);
    /// The path (system bytes) of a "file://" identifier.
    static std::string pathOf(const String& rIdentifier);
    /// The path (system bytes) of a content.
    static std::string pathOf(const Reference<ucb::XContent>& xContent);

    struct AnswerSlot;

private:
    Reference<ucb::XTrashCan> trashCan() const;
    Sequence<ucb::PropertyValueInfo> runPropertyTask(const Reference<ucb::XContent>& xContent,
        ucb::PropertyTaskType eType, const Sequence<beans::PropertyValue>& rValues) const;

    Reference<lang::XMultiServiceFactory> m_xServiceManager;
    Reference<ucb::XContentProvider> m_xProvider;
    Reference<ucb::XContentIdentifierFactory> m_xIdentifiers;
    std::shared_ptr<AnswerSlot> m_pAnswerSlot;
    Reference<ucb::XContentTaskEnvironment> m_xEnvironment;
};

} // namespace com::kel::vona::client

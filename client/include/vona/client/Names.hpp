#pragma once

/// @file
/// The names a client of the desktop provider uses: services, commands,
/// properties, open modes and the trash can. The actions of content events are
/// ucb::ContentAction's.

#include <string_view>

#include <trash/TrashCanNames.hpp>
#include <vona/Types.hpp>

namespace com::kel::vona::client {

/// Services reached by name through the service manager.
namespace services {
/// The desktop provider: an ucb::XContentProvider and ucb::XContentIdentifierFactory for
/// "file://" identifiers, itself the invisible top node of the desktop tree.
inline constexpr std::u16string_view PROVIDER = u"com.kel.vona.hierarchy.Desktop";
/// The content broker: routes an identifier to the provider of its scheme ("file", the
/// trash can's).
inline constexpr std::u16string_view BROKER = u"com.kel.vona.ucb.UniversalContentBroker";
/// The trash can component (ucb::XTrashCan); the broker reaches it by the trash can's URL.
inline constexpr std::u16string_view TRASH_CAN = ucb::TrashCanNames::SERVICE;
/// The data pump that copies a stream into another on a thread of its own.
inline constexpr std::u16string_view PUMP = u"com.kel.vona.io.Pump";
} // namespace services

/// Commands of contents, run as command tasks (see Desktop::execute).
namespace commands {
/// Folder: delivers its children to the result acceptor (argument ucb::OpenCommandArgument
/// with an OpenMode). File: hands its bytes to the argument's Sink (an io::XOutputStream or
/// an io::XActiveDataSink).
inline constexpr std::u16string_view OPEN = u"open";
inline constexpr std::u16string_view CLOSE = u"close";
/// Argument a boolean: true moves the item into the trash, false removes it for good.
inline constexpr std::u16string_view DELETE = u"delete";
/// On an item's place in the trash: moves it back to where it was deleted from.
inline constexpr std::u16string_view UNDELETE = u"undelete";
inline constexpr std::u16string_view TRANSFER = u"transfer";
inline constexpr std::u16string_view RENAME = u"rename";
inline constexpr std::u16string_view SEARCH = u"search";
/// File: writes the data of an io::XInputStream argument; a new content: creates it.
inline constexpr std::u16string_view INSERT = u"insert";
inline constexpr std::u16string_view UPDATE = u"update";
inline constexpr std::u16string_view SYNCHRONIZE = u"synchronize";
} // namespace commands

/// Properties of contents, read and written through property tasks (see Desktop::getProperties).
namespace properties {
/// String: the name shown to a person (a desktop entry's Name, else the file name).
inline constexpr std::u16string_view TITLE = u"Title";
/// String: the file name in the folder, only when a new content is made.
inline constexpr std::u16string_view FILENAME = u"filename";
inline constexpr std::u16string_view IS_FOLDER = u"IsFolder"; ///< boolean
inline constexpr std::u16string_view IS_DOCUMENT = u"IsDocument"; ///< boolean
inline constexpr std::u16string_view DATE_CREATED = u"DateCreated"; ///< util::DateTime, local
inline constexpr std::u16string_view DATE_MODIFIED = u"DateModified"; ///< util::DateTime, local
inline constexpr std::u16string_view IS_READONLY = u"IsReadonly"; ///< boolean
inline constexpr std::u16string_view IS_HIDDEN = u"IsHidden"; ///< boolean
inline constexpr std::u16string_view LARGE_ICON = u"LargeIcon"; ///< Sequence<Int8>, PNG bytes
inline constexpr std::u16string_view SMALL_ICON = u"SmallIcon"; ///< Sequence<Int8>, PNG bytes
inline constexpr std::u16string_view HAS_FOLDERS = u"HasFolders"; ///< boolean, folders
inline constexpr std::u16string_view HAS_DOCUMENTS = u"HasDocuments"; ///< boolean, folders
/// String: where a link or a URL bookmark leads.
inline constexpr std::u16string_view TARGET_URL = u"targetURL";
inline constexpr std::u16string_view SIZE = u"Size"; ///< Int64: bytes of a file
} // namespace properties

/// What an "open" of a folder delivers (ucb::OpenCommandArgument::Mode).
enum class OpenMode : Int32 {
    ALL = 0, ///< every child
    FOLDERS = 1, ///< the folders
    DOCUMENTS = 3, ///< the regular files
};

/// The trash can, reached through the content broker by its URL.
namespace trashcan {
inline constexpr std::u16string_view URL = ucb::TrashCanNames::URL;
} // namespace trashcan

/// The content types a folder creates (ucb::XContentCreator).
namespace contenttypes {
inline constexpr std::u16string_view FILE = u"application/vnd.kel.tamberlink.fsys-file";
inline constexpr std::u16string_view FOLDER = u"application/vnd.kel.tamberlink.fsys-folder";
} // namespace contenttypes

} // namespace com::kel::vona::client

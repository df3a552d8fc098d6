#pragma once

#include <com/kel/vona/lang.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Reference.hpp>

#include <cstddef>
#include <string>

namespace com::kel::vona {

// Where the trash lives, computed by one rule for everyone who moves items into it or lists it,
// and the checks that it is the user's own before anything goes there.
class TrashLocation {
public:
    static constexpr const char* NOT_ABSOLUTE
        = "the trash location in the settings is not an absolute path";
    static constexpr const char* TOO_LONG = "the trash location in the settings is too long";
    static constexpr const char* HOLDS_NUL
        = "the trash location in the settings holds a NUL character";
    static constexpr const char* KERNEL_FILES
        = "the trash location in the settings lies in the kernel's own files";
    static constexpr const char* OPEN_TO_OTHERS = "can be written by other users";
    // The longest configured location taken.
    static constexpr std::size_t MAX_CONFIGURED = 4096;

    // The settings' "Directories"/"Trash-Dir" with its variables substituted, followed by
    // "/fsys-trash"; without that key rHome + "/.qv-fsys-trash". Normalised. A key that is
    // empty, has no value or names a relative path throws io::IOException(NOT_ABSOLUTE); one
    // over MAX_CONFIGURED bytes, with a NUL or in /proc or /sys is refused as well.
    static std::string locate(
        const Reference<lang::XMultiServiceFactory>& xServiceManager, const std::string& rHome);

    // Makes the trash directory (0700) and its missing parents and checks, without following
    // links, that it is a directory of this user that nobody else can write to. Every folder
    // on the way must be the administrator's or this user's and writable by nobody else unless
    // sticky, so that nobody can move the trash away or slip a link or a folder of theirs into
    // the path. The directory as checked, open. Throws io::IOException with the reason.
    static FileDescriptor prepare(const std::string& rTrashDirectory);
};

} // namespace com::kel::vona

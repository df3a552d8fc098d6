#pragma once

#include <com/kel/vona/lang.hpp>
#include <vona/Reference.hpp>

#include <string>

namespace com::kel::vona {

// Where the trash lives, computed by one rule for everyone who moves items into it or lists it,
// and the checks that it is the user's own before anything goes there.
class TrashLocation {
public:
    static constexpr const char* NOT_ABSOLUTE
        = "the trash location in the settings is not an absolute path";
    static constexpr const char* OPEN_TO_OTHERS = "can be written by other users";

    // The settings' "Directories"/"Trash-Dir" with its variables substituted, followed by
    // "/fsys-trash"; without that key rHome + "/.qv-fsys-trash". Normalised. A key that is
    // empty, has no value or names a relative path throws io::IOException(NOT_ABSOLUTE).
    static std::string locate(
        const Reference<lang::XMultiServiceFactory>& xServiceManager, const std::string& rHome);

    // Makes the trash directory (0700) and its missing parents and checks, without following
    // links, that it is a directory of this user that nobody else can write to. In a parent that
    // others may write to (sticky or not) the next component must be this user's own directory, so
    // that nobody can slip a link or a folder of theirs into the path. Throws io::IOException with
    // the reason.
    static void prepare(const std::string& rTrashDirectory);
};

} // namespace com::kel::vona

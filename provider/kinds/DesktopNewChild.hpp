#pragma once

#include "content/DesktopContent.hpp"

#include <com/kel/vona/hierarchy.hpp>

#include <functional>
#include <string>
#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

// What the kinds share when a content that a folder made becomes real on disk.
class DesktopNewChild {
public:
    DesktopNewChild() = delete;

    // A name that stays inside its folder: not empty, not "." or "..", no "/".
    static bool isSingleName(const String& rName);

    // The path of a name inside a folder, normalized ("/" + "a" gives "/a").
    static String childPath(const String& rFolder, const String& rName);

    // The paths of the names in one folder, as childPath makes them. A
    // folder's own path is normal already, as every content's is, and a
    // single name keeps it so: the parts are joined without normalizing again.
    class PathsIn {
    public:
        explicit PathsIn(const String& rFolder);
        SharedPath operator()(const String& rName) const;

    private:
        const String& m_rFolder;
        bool m_bNormal;
    };

    // The connector's texts for a path (empty texts without a connector).
    static DesktopEntry askConnector(
        const Reference<XUnxDesktopConnector>& xConnector, const String& rPath);

    // The status of a path that was just made; cleared when it cannot be read.
    static struct stat statusOf(const std::string& rSystemPath);

    // What every kind's createAsChild does around making its item: the content's name (its path
    // until now) must be a single name (else EINVAL); the content moves to that name in the
    // folder at rParentPath once fMake has made the item at the new path (given in the system
    // encoding; fMake returns 0 or an error number). Returns 0 or the error number.
    static Int32 createOnDisk(DesktopContent& rContent, const String& rParentPath,
        const std::function<Int32(const std::string& rSystemPath)>& fMake);
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <com/kel/vona/awt.hpp>
#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>

#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

// The desktop session a connector works for; encoding is a text-encoding number.
struct UnxDesktopEnvironment {
    VONA_STRUCT(com.kel.vona.hierarchy.UnxDesktopEnvironment)
    String display;
    String user;
    String lang;
    Int32 encoding = 0;

    bool operator==(const UnxDesktopEnvironment&) const = default;
};

// What the desktop shows for one path.
struct DesktopEntry {
    VONA_STRUCT(com.kel.vona.hierarchy.DesktopEntry)
    String title;
    String mimetype;
    String filename;
    String iconfile;
    String smalliconfile;

    bool operator==(const DesktopEntry&) const = default;
};

// The look of the desktop session: its theme names and its interface font.
struct SystemLookInfo {
    VONA_STRUCT(com.kel.vona.hierarchy.SystemLookInfo)
    String theme;
    String icontheme;
    String font;

    bool operator==(const SystemLookInfo&) const = default;
};

class XSystemDesktopInfo : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.hierarchy.XSystemDesktopInfo)
    virtual SystemLookInfo getSystemLook() = 0;
};

// Bits of getFileInfo's flags and result: which texts to fill in, which were filled in
// (-1: all of them).
namespace FileInfoFlags {
inline constexpr Int32 TITLE = 1;
inline constexpr Int32 MIMETYPE = 2;
inline constexpr Int32 ICONS = 4;
} // namespace FileInfoFlags

// Results of getFileInfo / setFileInfo.
namespace FileInfoResult {
inline constexpr Int32 APPLIED = 1;
inline constexpr Int32 RENAMED = 4;
} // namespace FileInfoResult

class XUnxDesktopConnector : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.hierarchy.XUnxDesktopConnector)
    virtual UnxDesktopEnvironment getEnvironment() = 0;
    virtual void setEnvironment(const UnxDesktopEnvironment& rEnvironment) = 0;
    virtual String getHomeDirectory() = 0;
    virtual Sequence<DesktopEntry> scanDesktopDirectory(const String& dir) = 0;
    // file.filename names the path; the other texts are filled in.
    virtual Int32 getFileInfo(DesktopEntry& file, Int32 flags) = 0;
    // As getFileInfo, for a path whose lstat record the caller has taken already, so that the
    // connector need not take it again. This default asks getFileInfo.
    virtual Int32 getFileInfoWithStatus(DesktopEntry& file, Int32 flags, const struct stat& status)
    {
        static_cast<void>(status);
        return getFileInfo(file, flags);
    }
    // With flags 1, applies file.title: bit APPLIED when it took effect (file.title then holds
    // the title to keep), bit RENAMED when the file moved (file.filename is the new path).
    virtual Int32 setFileInfo(DesktopEntry& file, Int32 flags) = 0;
    virtual Reference<awt::XBitmap> getBitmap(const String& file) = 0;
};

class XUnxDesktopConnectorManager : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.hierarchy.XUnxDesktopConnectorManager)
    virtual Reference<XUnxDesktopConnector> getConnector(const UnxDesktopEnvironment& environment)
        = 0;
    virtual Reference<XSystemDesktopInfo> getDesktopInfo(const UnxDesktopEnvironment& environment)
        = 0;
};

// Line-wise reading: each line comes without its terminator, followed by one zero byte (so a
// blank line is a single zero byte); an empty sequence means the end of the input.
class XLineInputStream : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.hierarchy.XLineInputStream)
    virtual Sequence<Int8> readLine() = 0;
};

// Names contents below a folder by their path components (each element a string).
class XContentHierarchy : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.hierarchy.XContentHierarchy)
    virtual Sequence<Any> getHierarchyIdentifierFromContent(
        const Reference<ucb::XContent>& xContent)
        = 0;
    virtual Reference<ucb::XContent> getContentFromHierarchyIdentifier(
        const Sequence<Any>& aRelativeIdentifier)
        = 0;
    // Throws lang::IllegalArgumentException when this content is no folder.
    virtual bool compareHierarchyIdentifiers(
        const Sequence<Any>& rFirst, const Sequence<Any>& rSecond)
        = 0;
};

} // namespace com::kel::vona::hierarchy

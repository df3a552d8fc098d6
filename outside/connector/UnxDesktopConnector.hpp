#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <com/kel/vona/hierarchy.hpp>
#include <vona/WeakObject.hpp>

#include "TypeTexts.hpp"

namespace com::kel::vona::hierarchy {

// What the Unix desktop shows for a path: the display name, the MIME type from the shared
// MIME-info database, icons from the icon themes; the items of the desktop folder; renames by
// title. Paths travel as framework strings in the environment's text encoding, so that every
// file name comes back byte for byte. Safe to call from many threads.
class UnxDesktopConnector : public WeakObject, public XUnxDesktopConnector {
public:
    static constexpr Int32 INFO_TITLE = FileInfoFlags::TITLE;
    static constexpr Int32 INFO_MIMETYPE = FileInfoFlags::MIMETYPE;
    static constexpr Int32 INFO_ICONS = FileInfoFlags::ICONS;
    static constexpr int LARGE_ICON_SIZE = TypeTexts::LARGE_ICON_SIZE;
    static constexpr int SMALL_ICON_SIZE = TypeTexts::SMALL_ICON_SIZE;

    UnxDesktopConnector(
        const UnxDesktopEnvironment& rEnvironment, std::shared_ptr<TypeTexts> pTypeTexts);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    UnxDesktopEnvironment getEnvironment() override;
    void setEnvironment(const UnxDesktopEnvironment& rEnvironment) override;
    String getHomeDirectory() override;
    // An empty dir stands for the user's desktop folder. Hidden items are left out, as the
    // desktop does not show them; a folder that cannot be read has no items.
    Sequence<DesktopEntry> scanDesktopDirectory(const String& dir) override;
    // Fills the texts that flags asks for (-1: all); 0 when filename is no absolute path.
    Int32 getFileInfo(DesktopEntry& file, Int32 flags) override;
    Int32 getFileInfoWithStatus(
        DesktopEntry& file, Int32 flags, const struct stat& status) override;
    Int32 setFileInfo(DesktopEntry& file, Int32 flags) override;
    Reference<awt::XBitmap> getBitmap(const String& file) override;

private:
    struct Session {
        std::string aLang;
        Int32 nEncoding = 0;
    };
    static Session sessionOf(const UnxDesktopEnvironment& rEnvironment);
    Session session();
    Int32 encoding();
    std::string toSystem(const String& rText, const Session& rSession) const;
    String fromSystem(const std::string& rText, const Session& rSession) const;
    // pStat is the path's lstat record, null when it has none.
    Int32 fillInfo(DesktopEntry& rFile, const std::string& rPath, const struct stat* pStat,
        Int32 nFlags, const Session& rSession);
    // The MIME type and the icons (as nFlags asks) of the file called aName ("/" for the root).
    Int32 fillTypeTexts(DesktopEntry& rFile, std::string_view aName, const struct stat* pStat,
        Int32 nFlags, Int32 nEncoding);
    Int32 fillInfoOf(
        DesktopEntry& rFile, const std::string& rPath, Int32 nFlags, const Session& rSession);
    Int32 renameTo(DesktopEntry& rFile, const std::string& rPath, const Session& rSession);

    std::mutex m_aMutex;
    UnxDesktopEnvironment m_aEnvironment;
    Session m_aSession;
    // The session's encoding, read for every entry of a listing (on several
    // threads at once) without the mutex; written under it.
    std::atomic<Int32> m_nEncoding;
    std::shared_ptr<TypeTexts> m_pTypeTexts;
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <com/kel/vona/awt.hpp>
#include <com/kel/vona/hierarchy.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <functional>
#include <map>
#include <vector>

namespace com::kel::vona::test {

// A desktop connector whose answers a test scripts. Paths without a scripted
// entry get their last component as title and "application/octet-stream";
// every call is counted so that tests can tell when the connector was asked.
class TestConnector : public WeakObject, public hierarchy::XUnxDesktopConnector {
public:
    using RenameScript = std::function<Int32(hierarchy::DesktopEntry&)>;

    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;

    // The texts getFileInfo reports for rPath (its filename is left as asked).
    void setEntry(const String& rPath, const hierarchy::DesktopEntry& rEntry);
    // What setFileInfo does; without a script it applies nothing (result 0).
    void setRenameScript(RenameScript aScript);
    void setDesktop(const std::vector<String>& rPaths);
    void setBitmap(const String& rIconFile, const Reference<awt::XBitmap>& xBitmap);

    int fileInfoCalls(const String& rPath) const;
    int scans() const;
    std::vector<String> bitmapRequests() const;

    hierarchy::UnxDesktopEnvironment getEnvironment() override { return {}; }
    void setEnvironment(const hierarchy::UnxDesktopEnvironment&) override { }
    String getHomeDirectory() override { return {}; }
    Sequence<hierarchy::DesktopEntry> scanDesktopDirectory(const String& rDir) override;
    Int32 getFileInfo(hierarchy::DesktopEntry& rFile, Int32 nFlags) override;
    // As the desktop's connector, an empty plain file that no entry was set
    // for has a type of its own, which only the status given tells.
    Int32 getFileInfoWithStatus(
        hierarchy::DesktopEntry& rFile, Int32 nFlags, const struct stat& rStatus) override;
    Int32 setFileInfo(hierarchy::DesktopEntry& rFile, Int32 nFlags) override;
    Reference<awt::XBitmap> getBitmap(const String& rFile) override;

private:
    mutable Mutex m_aMutex;
    std::map<String, hierarchy::DesktopEntry> m_aEntries;
    std::map<String, int> m_aFileInfoCalls;
    std::map<String, Reference<awt::XBitmap>> m_aBitmaps;
    std::vector<String> m_aBitmapRequests;
    std::vector<String> m_aDesktop;
    int m_nScans = 0;
    RenameScript m_aRenameScript;
};

// A bitmap that is only ever compared by identity.
class TestBitmap : public WeakObject, public awt::XBitmap {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    Any queryInterface(const Type& rType) override;
    awt::Size getSize() override { return {}; }
    Sequence<Int8> getDIB() override { return {}; }
    Sequence<Int8> getMaskDIB() override { return {}; }
};

} // namespace com::kel::vona::test

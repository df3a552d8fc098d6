// A desktop connector whose answers a test scripts.
#include "support/TestConnector.hpp"

#include <sys/stat.h>

namespace com::kel::vona::test {

using hierarchy::DesktopEntry;

// Tries the connector interface first and falls back to WeakObject for what is left, so a type
// that neither knows gets the base class's answer.
Any TestConnector::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<hierarchy::XUnxDesktopConnector*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void TestConnector::setEntry(const String& rPath, const DesktopEntry& rEntry)
{
    Guard aGuard(m_aMutex);
    m_aEntries[rPath] = rEntry;
}

void TestConnector::setRenameScript(RenameScript aScript)
{
    Guard aGuard(m_aMutex);
    m_aRenameScript = std::move(aScript);
}

void TestConnector::setDesktop(const std::vector<String>& rPaths)
{
    Guard aGuard(m_aMutex);
    m_aDesktop = rPaths;
}

void TestConnector::setBitmap(const String& rIconFile, const Reference<awt::XBitmap>& xBitmap)
{
    Guard aGuard(m_aMutex);
    m_aBitmaps[rIconFile] = xBitmap;
}

int TestConnector::fileInfoCalls(const String& rPath) const
{
    Guard aGuard(m_aMutex);
    auto aFound = m_aFileInfoCalls.find(rPath);
    return aFound == m_aFileInfoCalls.end() ? 0 : aFound->second;
}

int TestConnector::scans() const
{
    Guard aGuard(m_aMutex);
    return m_nScans;
}

std::vector<String> TestConnector::bitmapRequests() const
{
    Guard aGuard(m_aMutex);
    return m_aBitmapRequests;
}

// Ignores the folder asked for: each scan lists the paths given to setDesktop, with nothing but
// the filename filled in. The texts come from getFileInfo later.
Sequence<DesktopEntry> TestConnector::scanDesktopDirectory(const String&)
{
    Guard aGuard(m_aMutex);
    ++m_nScans;
    Sequence<DesktopEntry> aEntries;
    for (const String& rPath : m_aDesktop) {
        DesktopEntry aEntry;
        aEntry.filename = rPath;
        aEntries.push_back(aEntry);
    }
    return aEntries;
}

Int32 TestConnector::getFileInfo(DesktopEntry& rFile, Int32)
{
    Guard aGuard(m_aMutex);
    // Counted under the path as asked, before the lookup, so unscripted paths count too.
    ++m_aFileInfoCalls[rFile.filename];
    auto aFound = m_aEntries.find(rFile.filename);
    if (aFound != m_aEntries.end()) {
        // The assignment overwrites the whole entry, so the asked path is kept aside and put back.
        String aPath = rFile.filename;
        rFile = aFound->second;
        rFile.filename = aPath;
    } else {
        // "/a/b.txt" gets "b.txt". Without a slash rfind gives npos, npos + 1 is 0, and the whole
        // name becomes the title.
        rFile.title = rFile.filename.substr(rFile.filename.rfind(u'/') + 1);
        rFile.mimetype = u"application/octet-stream";
    }
    return 0;
}

Int32 TestConnector::getFileInfoWithStatus(
    DesktopEntry& rFile, Int32 nFlags, const struct stat& rStatus)
{
    // Goes through getFileInfo, so it raises the same counter. The lock is taken in there, not
    // here.
    const Int32 nFilled = getFileInfo(rFile, nFlags);
    if (S_ISREG(rStatus.st_mode) && rStatus.st_size == 0
        && rFile.mimetype == u"application/octet-stream")
        rFile.mimetype = u"application/x-zerosize";
    return nFilled;
}

Int32 TestConnector::setFileInfo(DesktopEntry& rFile, Int32)
{
    // The script is copied under the lock and run after it is released, so it may itself call
    // setEntry or setRenameScript.
    RenameScript aScript;
    {
        Guard aGuard(m_aMutex);
        aScript = m_aRenameScript;
    }
    return aScript ? aScript(rFile) : 0;
}

Reference<awt::XBitmap> TestConnector::getBitmap(const String& rFile)
{
    Guard aGuard(m_aMutex);
    // Recorded before the lookup: requests that find no bitmap, and repeated ones, are listed in
    // order.
    m_aBitmapRequests.push_back(rFile);
    auto aFound = m_aBitmaps.find(rFile);
    return aFound == m_aBitmaps.end() ? Reference<awt::XBitmap>() : aFound->second;
}

Any TestBitmap::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<awt::XBitmap*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

} // namespace com::kel::vona::test

// The property and command vocabulary, the per-kind static lists, file name
// conversion and the trash location: class-wide operations of the root; the
// vocabulary itself is the one that every content shares.
#include "component/SuperRootContent.hpp"

#include "component/DesktopVocabulary.hpp"

#include <trash/TrashLocation.hpp>
#include <vona/TextConversion.hpp>

#include <algorithm>

namespace com::kel::vona::hierarchy {

namespace {

// Standard conversion flags: replace what cannot be converted, never refuse.
constexpr UInt32 nToTextFlags = 0x4566;
constexpr UInt32 nToUnicodeFlags = 0x333;

// The trash location is published once, complete; readers test the flag only.
std::atomic<bool> s_bTrashDirReady { false };
String s_aTrashDir;

Mutex& trashDirMutex()
{
    static Mutex aMutex;
    return aMutex;
}

} // namespace

void SuperRootContent::addPropertyToMap(const String& rName, Int32 nHandle)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->properties().add(rName, nHandle);
}

Int32 SuperRootContent::mapProperty(const String& rName)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->properties().handle(rName) : -1;
}

const String& SuperRootContent::mapProperty(Int32 nHandle)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->properties().name(nHandle) : DesktopVocabulary::noName();
}

void SuperRootContent::addCommandToMap(const String& rName, Int32 nHandle)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->commands().add(rName, nHandle);
}

Int32 SuperRootContent::mapCommand(const String& rName)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commands().handle(rName) : -1;
}

const String& SuperRootContent::mapCommand(Int32 nHandle)
{
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commands().name(nHandle) : DesktopVocabulary::noName();
}

std::string SuperRootContent::convertFilename(const String& rName)
{
    if (rName.empty())
        return {};
    return convertUnicodeToText(rName, s_nEncoding.load() & 0xFFFF, nToTextFlags);
}

String SuperRootContent::convertFilename(const std::string& rName)
{
    if (rName.empty())
        return {};
    return convertTextToUnicode(rName, s_nEncoding.load() & 0xFFFF, nToUnicodeFlags);
}

void SuperRootContent::convertFilename(std::string_view aName, String& rText)
{
    // Plain ASCII in an encoding that writes ASCII as itself, as nearly every
    // name is, becomes its characters byte by byte.
    const Int32 nEncoding = s_nEncoding.load() & 0xFFFF;
    const bool bAsciiAsItself = nEncoding == VONA_TEXTENCODING_UTF8
        || nEncoding == VONA_TEXTENCODING_ISO_8859_1 || nEncoding == VONA_TEXTENCODING_MS_1252
        || nEncoding == VONA_TEXTENCODING_ASCII_US;
    if (bAsciiAsItself && std::all_of(aName.begin(), aName.end(), [](char c) {
            return static_cast<unsigned char>(c - 1) < 0x7F;
        })) {
        rText.resize(aName.size());
        std::copy(aName.begin(), aName.end(), rText.begin());
        return;
    }
    rText = convertFilename(std::string(aName));
}

const String& SuperRootContent::getTrashDir()
{
    if (s_bTrashDirReady.load(std::memory_order_acquire))
        return s_aTrashDir;
    Guard aGuard(trashDirMutex());
    if (!s_bTrashDirReady.load(std::memory_order_relaxed)) {
        // An exception (of the configuration service, or a location that is not absolute)
        // leaves nothing published, so the next call tries again.
        s_aTrashDir = convertFilename(
            TrashLocation::locate(getServiceFactory(), convertFilename(getHomeDirectory())));
        s_bTrashDirReady.store(true, std::memory_order_release);
    }
    return s_aTrashDir;
}

const Sequence<beans::Property>& SuperRootContent::getStaticPropertyList(const std::string& rKind)
{
    static const Sequence<beans::Property> aNone;
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->propertyLists().get(rKind) : aNone;
}

void SuperRootContent::registerStaticPropertyList(
    const Sequence<beans::Property>& rList, const std::string& rKind)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->propertyLists().set(rList, rKind);
}

const Sequence<ucb::CommandInfo>& SuperRootContent::getStaticCommandInfoList(
    const std::string& rKind)
{
    static const Sequence<ucb::CommandInfo> aNone;
    const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find();
    return pVocabulary ? pVocabulary->commandLists().get(rKind) : aNone;
}

void SuperRootContent::registerStaticCommandInfoList(
    const Sequence<ucb::CommandInfo>& rList, const std::string& rKind)
{
    if (const std::shared_ptr<DesktopVocabulary> pVocabulary = DesktopVocabulary::find())
        pVocabulary->commandLists().set(rList, rKind);
}

} // namespace com::kel::vona::hierarchy

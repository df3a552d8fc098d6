// The property and command vocabulary, the per-kind static lists, file name
// conversion and the trash location: class-wide operations whose storage
// lives in the one root.
#include "component/SuperRootContent.hpp"

#include <vona/TextConversion.hpp>
#include <vona/TrashLocation.hpp>

namespace com::kel::vona::hierarchy {

namespace {

const String& emptyName()
{
    static const String aEmpty;
    return aEmpty;
}

// Shared by properties and commands: the two use separate maps and counters.
void addToMaps(std::unordered_map<String, Int32>& rHandles,
    std::unordered_map<Int32, String>& rNames, Int32& rNextHandle, const String& rName,
    Int32 nHandle)
{
    if (nHandle == -1) {
        if (rHandles.count(rName))
            return;
        while (rNames.count(rNextHandle))
            ++rNextHandle;
        nHandle = rNextHandle;
    }
    rHandles[rName] = nHandle;
    rNames[nHandle] = rName;
}

Int32 findHandle(const std::unordered_map<String, Int32>& rHandles, const String& rName)
{
    auto aFound = rHandles.find(rName);
    return aFound == rHandles.end() ? -1 : aFound->second;
}

// Map entries never move, so the reference outlives the lock.
const String& findName(const std::unordered_map<Int32, String>& rNames, Int32 nHandle)
{
    auto aFound = rNames.find(nHandle);
    return aFound == rNames.end() ? emptyName() : aFound->second;
}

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
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    addToMaps(
        pRoot->m_aPropertyHandles, pRoot->m_aPropertyNames, s_nNextPropertyHandle, rName, nHandle);
}

Int32 SuperRootContent::mapProperty(const String& rName)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return -1;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return findHandle(pRoot->m_aPropertyHandles, rName);
}

const String& SuperRootContent::mapProperty(Int32 nHandle)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return emptyName();
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return findName(pRoot->m_aPropertyNames, nHandle);
}

void SuperRootContent::addCommandToMap(const String& rName, Int32 nHandle)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    addToMaps(
        pRoot->m_aCommandHandles, pRoot->m_aCommandNames, s_nNextCommandHandle, rName, nHandle);
}

Int32 SuperRootContent::mapCommand(const String& rName)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return -1;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return findHandle(pRoot->m_aCommandHandles, rName);
}

const String& SuperRootContent::mapCommand(Int32 nHandle)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return emptyName();
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return findName(pRoot->m_aCommandNames, nHandle);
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

const String& SuperRootContent::getTrashDir()
{
    if (s_bTrashDirReady.load(std::memory_order_acquire))
        return s_aTrashDir;
    Guard aGuard(trashDirMutex());
    if (!s_bTrashDirReady.load(std::memory_order_relaxed)) {
        // An exception (of the configuration service, or a location that is not absolute)
        // leaves nothing published, so the next call tries again.
        SuperRootContent* pRoot = getSuperRoot();
        s_aTrashDir = convertFilename(TrashLocation::locate(
            pRoot ? pRoot->m_xServiceFactory : Reference<lang::XMultiServiceFactory>(),
            convertFilename(getHomeDirectory())));
        s_bTrashDirReady.store(true, std::memory_order_release);
    }
    return s_aTrashDir;
}

const Sequence<beans::Property>& SuperRootContent::getStaticPropertyList(const std::string& rKind)
{
    static const Sequence<beans::Property> aNone;
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return aNone;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return pRoot->m_aPropertyLists[rKind];
}

void SuperRootContent::registerStaticPropertyList(
    const Sequence<beans::Property>& rList, const std::string& rKind)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    pRoot->m_aPropertyLists[rKind] = rList;
}

const Sequence<ucb::CommandInfo>& SuperRootContent::getStaticCommandInfoList(
    const std::string& rKind)
{
    static const Sequence<ucb::CommandInfo> aNone;
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return aNone;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    return pRoot->m_aCommandLists[rKind];
}

void SuperRootContent::registerStaticCommandInfoList(
    const Sequence<ucb::CommandInfo>& rList, const std::string& rKind)
{
    SuperRootContent* pRoot = getSuperRoot();
    if (!pRoot)
        return;
    Guard aGuard(pRoot->m_aVocabularyMutex);
    pRoot->m_aCommandLists[rKind] = rList;
}

} // namespace com::kel::vona::hierarchy

// The process's one vocabulary of property and command names and the static lists of the kinds.
#include "component/DesktopVocabulary.hpp"

namespace com::kel::vona::hierarchy {

namespace {

// Like the content registry, never destroyed: a content held by a client at
// exit may still go after the library's static destructors.
Mutex& livingMutex()
{
    static Mutex& rMutex = *new Mutex;
    return rMutex;
}

std::weak_ptr<DesktopVocabulary>& living()
{
    static std::weak_ptr<DesktopVocabulary>& rLiving = *new std::weak_ptr<DesktopVocabulary>;
    return rLiving;
}

// How many contents live; their hold, while there is one. The count changes
// without the mutex except from and to zero, where the hold is taken and let go.
std::atomic<std::size_t> g_nContents { 0 };
std::shared_ptr<DesktopVocabulary>& contentsHold()
{
    static std::shared_ptr<DesktopVocabulary>& rHold = *new std::shared_ptr<DesktopVocabulary>;
    return rHold;
}

// Adds nStep to the count unless that would leave or reach zero.
bool stepAwayFromZero(std::size_t nFloor, int nStep)
{
    std::size_t nCount = g_nContents.load(std::memory_order_relaxed);
    while (nCount > nFloor) {
        if (g_nContents.compare_exchange_weak(nCount, nCount + nStep, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace

void DesktopVocabulary::holdForContent()
{
    if (stepAwayFromZero(0, 1))
        return;
    Guard aGuard(livingMutex());
    if (g_nContents.fetch_add(1, std::memory_order_relaxed) != 0)
        return;
    std::shared_ptr<DesktopVocabulary> pVocabulary = living().lock();
    if (!pVocabulary) {
        pVocabulary.reset(new DesktopVocabulary);
        living() = pVocabulary;
    }
    contentsHold() = std::move(pVocabulary);
}

void DesktopVocabulary::releaseForContent()
{
    if (stepAwayFromZero(1, -1))
        return;
    std::shared_ptr<DesktopVocabulary> pLast; // goes after the mutex is given up
    Guard aGuard(livingMutex());
    if (g_nContents.fetch_sub(1, std::memory_order_relaxed) == 1)
        pLast = std::move(contentsHold());
}

std::shared_ptr<DesktopVocabulary> DesktopVocabulary::find()
{
    Guard aGuard(livingMutex());
    return living().lock();
}

const String& DesktopVocabulary::noName()
{
    static const String aEmpty;
    return aEmpty;
}

DesktopVocabulary::Names::Names()
    : m_aHandles(100)
    , m_aNames(100)
{
}

void DesktopVocabulary::Names::add(const String& rName, Int32 nHandle)
{
    Guard aGuard(m_aMutex);
    if (nHandle == -1) {
        if (m_aHandles.count(rName))
            return; // a name keeps the handle it has
        while (m_aNames.count(m_nNextHandle))
            ++m_nNextHandle;
        nHandle = m_nNextHandle;
    }
    m_aHandles[rName] = nHandle;
    m_aNames[nHandle] = rName;
}

Int32 DesktopVocabulary::Names::handle(const String& rName) const
{
    Guard aGuard(m_aMutex);
    auto aFound = m_aHandles.find(rName);
    return aFound == m_aHandles.end() ? -1 : aFound->second;
}

// Entries are never removed and the map does not move them: the reference
// outlives the lock.
const String& DesktopVocabulary::Names::name(Int32 nHandle) const
{
    Guard aGuard(m_aMutex);
    auto aFound = m_aNames.find(nHandle);
    return aFound == m_aNames.end() ? noName() : aFound->second;
}

} // namespace com::kel::vona::hierarchy

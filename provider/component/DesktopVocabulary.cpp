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

} // namespace

std::shared_ptr<DesktopVocabulary> DesktopVocabulary::share()
{
    Guard aGuard(livingMutex());
    std::shared_ptr<DesktopVocabulary> pVocabulary = living().lock();
    if (!pVocabulary) {
        pVocabulary.reset(new DesktopVocabulary);
        living() = pVocabulary;
    }
    return pVocabulary;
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

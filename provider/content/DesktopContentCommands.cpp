// Command dispatch of the content base: insert and search, and the command
// info that a content offers about itself.
#include "content/DesktopContent.hpp"

#include "component/DesktopTrace.hpp"
#include "component/ProviderContext.hpp"
#include "content/DesktopHandles.hpp"

#include <vona/Thread.hpp>

namespace com::kel::vona::hierarchy {

// Each case hands the task on, and how the command ended is told through that task, since nothing
// is returned here. The kinds can override this virtual method.
void DesktopContent::executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    switch (rCommand.Handle) {
    case nCmdDelete:
        commandDelete(rCommand, pTask);
        break;
    case nCmdInsert:
        commandInsert(pTask);
        break;
    case nCmdSearch:
        startSearch(rCommand, pTask);
        break;
    case nCmdUndelete:
        commandUndelete(rCommand, pTask);
        break;
    default:
        // Ending done would tell the client that something was done.
        refuseCommand(ucb::IOErrorCode::NOT_SUPPORTED, pTask);
        break;
    }
}

void DesktopContent::childDeleted(DesktopContent*) { }

void DesktopContent::childInserted(DesktopContent*) { }

// Doing nothing here has a visible effect: the child gains no identifier, which commandInsert
// takes as failure. A kind that can hold new children has to override this.
void DesktopContent::materializeChild(DesktopContent*) { }

// A content made by a folder's createNewContent becomes real here; a real
// content of the base kinds has no data to take.
void DesktopContent::commandInsert(DesktopCommandTask* pTask)
{
    if (hasIdentifier())
        return refuseCommand(ucb::IOErrorCode::NOT_SUPPORTED, pTask);
    if (const ContentEntry aParent = getParent(); aParent.is())
        aParent.pContent->materializeChild(this);
    if (!hasIdentifier() && pTask)
        asCommandTask(pTask)->abort();
}

Reference<lang::XInterface> DesktopContent::createBroker()
{
    const Reference<lang::XMultiServiceFactory> xFactory = ProviderContext::getServiceFactory();
    if (!xFactory.is())
        return {};
    // A broker that cannot be made is no broker: the caller goes on without it.
    try {
        return xFactory->createInstance(u"com.kel.vona.ucb.UniversalContentBroker");
    } catch (const lang::Exception& rError) {
        desktopTrace("no content broker: %s\n", rError.what());
        return {};
    }
}

void DesktopContent::startSearch(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    // The type is checked by name before the value is extracted below. Any other argument ends the
    // search with no match reported and without aborting the task.
    if (rCommand.Argument.getValueTypeName() != u"com.kel.vona.plixo.SearchInfo")
        return;
    // An empty broker gives an empty factory here, so the one test below covers both a missing
    // broker and one without this interface.
    Reference<ucb::XSearchCriteriaMatcherFactory> xFactory(createBroker(), Query);
    if (!xFactory.is())
        return;
    plixo::SearchInfo aInfo = rCommand.Argument.get<plixo::SearchInfo>();
    Reference<ucb::XSearchCriteriaMatcher> xMatcher
        = xFactory->createSearchCriteriaMatcher(aInfo.Criteria);
    // This content is passed as the origin: wherever a match is found, it is this content's
    // listeners that hear of it.
    if (xMatcher.is())
        commandSearch(aInfo, this, xMatcher, pTask);
}

void DesktopContent::commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
    const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const
{
    if (pOrigin == this && !rInfo.IncludeBase)
        return;
    auto* pThis = const_cast<DesktopContent*>(this);
    Reference<ucb::XPropertyTaskProcessor> xProperties(pThis);
    if (!xMatcher->matches(xProperties, environmentOf(pTask)))
        return;
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::SEARCH_MATCHED;
    aEvent.Content = static_cast<ucb::XContent*>(pThis);
    aEvent.Id = pThis->getIdentifier();
    if (KeptMatches* pKept = KeptMatches::onThisThread())
        pKept->aEvents.push_back(std::move(aEvent));
    else
        reportMatch(pOrigin, aEvent, pTask);
}

void DesktopContent::reportMatch(
    DesktopContent* pOrigin, ucb::ContentEvent& rEvent, DesktopCommandTask* pTask)
{
    pOrigin->broadcastContentEvent(rEvent, asCommandTask(pTask));
}

// Instances nest: each remembers the one it displaces, and its destructor puts that one back. They
// must therefore be destroyed on the thread that made them, innermost first.
DesktopContent::KeptMatches::KeptMatches()
    : m_pOuter(onThisThread())
{
    onThisThread() = this;
}

DesktopContent::KeptMatches::~KeptMatches() { onThisThread() = m_pOuter; }

// Returned by reference so that the constructor and destructor can replace the pointer. It is null
// on a thread where no instance lives.
DesktopContent::KeptMatches*& DesktopContent::KeptMatches::onThisThread()
{
    static thread_local KeptMatches* pKept VONA_STATIC_TLS = nullptr;
    return pKept;
}

Reference<ucb::XCommandInfo> DesktopContent::getCommandsInfo()
{
    // The content implements XCommandInfo itself, so the returned reference keeps the whole
    // content alive.
    return Reference<ucb::XCommandInfo>(this);
}

// The kind's list is shared and never changes after its registration, so
// the walks need no lock.
Sequence<ucb::CommandInfo> DesktopContent::getCommands() { return getCommandList(); }

// Searches the kind's own list by exact name and throws when nothing fits; hasCommandByName
// answers the same question without an exception.
ucb::CommandInfo DesktopContent::getCommandInfoByName(const String& rName)
{
    for (const ucb::CommandInfo& rInfo : getCommandList())
        if (rInfo.Name == rName)
            return rInfo;
    throw ucb::UnsupportedCommandException();
}

ucb::CommandInfo DesktopContent::getCommandInfoByHandle(Int32 nHandle)
{
    for (const ucb::CommandInfo& rInfo : getCommandList())
        if (rInfo.Handle == nHandle)
            return rInfo;
    throw ucb::UnsupportedCommandException();
}

bool DesktopContent::hasCommandByName(const String& rName)
{
    for (const ucb::CommandInfo& rInfo : getCommandList())
        if (rInfo.Name == rName)
            return true;
    return false;
}

bool DesktopContent::hasCommandByHandle(Int32 nHandle)
{
    for (const ucb::CommandInfo& rInfo : getCommandList())
        if (rInfo.Handle == nHandle)
            return true;
    return false;
}

} // namespace com::kel::vona::hierarchy

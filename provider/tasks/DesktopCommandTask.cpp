// The command task: runs one command on its content.
#include "tasks/DesktopCommandTask.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopContent.hpp"

namespace com::kel::vona::hierarchy {

DesktopCommandTask::DesktopCommandTask(const Reference<ucb::XContentTaskEnvironment>& xEnvironment,
    const Reference<ucb::XResultAcceptor>& xResultAcceptor, const ucb::Command& rCommand,
    DesktopContent* pContent)
    : DesktopTask(xEnvironment, pContent)
    , m_aCommand(rCommand)
    , m_xResultAcceptor(xResultAcceptor)
{
    // Dispatch goes by handle only.
    if (m_aCommand.Handle == -1)
        m_aCommand.Handle = ProviderContext::mapCommand(m_aCommand.Name);
}

DesktopCommandTask::~DesktopCommandTask() = default;

Any DesktopCommandTask::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XCommandTask*>(this),
        static_cast<io::XStreamListener*>(this), static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : DesktopTask::queryInterface(rType);
}

void DesktopCommandTask::acquire() noexcept { DesktopTask::acquire(); }

void DesktopCommandTask::release() noexcept { DesktopTask::release(); }

void DesktopCommandTask::run()
{
    m_pContent->executeCommand(m_aCommand, this);
    Condition* pCompletion = nullptr;
    {
        Guard aGuard(m_aMutex);
        pCompletion = m_pCompletion.get();
    }
    // Made once and kept until the task dies, so it may be used unlocked.
    if (pCompletion && !pCompletion->check())
        pCompletion->wait();
}

void DesktopCommandTask::start() { DesktopTask::start(); }

void DesktopCommandTask::execute() { DesktopTask::execute(); }

void DesktopCommandTask::abort() { DesktopTask::abort(); }

ucb::ContentTaskStatus DesktopCommandTask::getStatus() { return DesktopTask::getStatus(); }

Reference<ucb::XContentTaskEnvironment> DesktopCommandTask::getEnvironment()
{
    return DesktopTask::getEnvironment();
}

void DesktopCommandTask::disposing(const lang::EventObject&) { endTask(); }

void DesktopCommandTask::started() { }

void DesktopCommandTask::closed() { endTask(); }

void DesktopCommandTask::terminated() { endTask(); }

void DesktopCommandTask::error(const Any&) { endTask(); }

ucb::Command DesktopCommandTask::getCommand() { return m_aCommand; }

void DesktopCommandTask::waitOn(const Reference<io::XActiveDataControl>& xControl)
{
    {
        Guard aGuard(m_aMutex);
        if (!m_pCompletion)
            m_pCompletion = std::make_unique<Condition>();
        m_pCompletion->reset();
        m_xDataControl = xControl;
    }
    // Outside the task mutex: the pump may call back into the task at once.
    if (xControl.is())
        xControl->addListener(
            Reference<io::XStreamListener>(static_cast<io::XStreamListener*>(this)));
}

void DesktopCommandTask::endTask()
{
    // The run that waits may end and drop the task as soon as the condition
    // is set; this call must still find the task whole.
    Reference<io::XStreamListener> xSelf(static_cast<io::XStreamListener*>(this));
    Reference<io::XActiveDataControl> xControl;
    Condition* pCompletion = nullptr;
    {
        Guard aGuard(m_aMutex);
        std::swap(xControl, m_xDataControl);
        pCompletion = m_pCompletion.get();
    }
    if (xControl.is())
        xControl->removeListener(xSelf);
    if (pCompletion)
        pCompletion->set();
}

} // namespace com::kel::vona::hierarchy

// The tasks a content runs its commands and property requests in. Made here,
// beside the tasks, since the tasks build on the contents and not the other way.
#include "content/DesktopContent.hpp"

#include "tasks/DesktopCommandTask.hpp"
#include "tasks/DesktopPropertyTask.hpp"

namespace com::kel::vona::hierarchy {

Reference<ucb::XCommandTask> DesktopContent::createCommandTask(const ucb::Command& rCommand,
    const Reference<ucb::XResultAcceptor>& xAcceptor,
    const Reference<ucb::XContentTaskEnvironment>& xEnvironment)
{
    return Reference<ucb::XCommandTask>(
        new DesktopCommandTask(xEnvironment, xAcceptor, rCommand, this));
}

Reference<ucb::XPropertyTask> DesktopContent::createPropertyTask(ucb::PropertyTaskType eType,
    const Sequence<beans::PropertyValue>& rProperties,
    const Reference<ucb::XContentTaskEnvironment>& xEnvironment)
{
    return Reference<ucb::XPropertyTask>(
        new DesktopPropertyTask(xEnvironment, rProperties, eType, this));
}

ucb::XCommandTask* DesktopContent::asCommandTask(DesktopCommandTask* pTask) { return pTask; }

const Reference<ucb::XContentTaskEnvironment>& DesktopContent::environmentOf(
    DesktopCommandTask* pTask)
{
    static const Reference<ucb::XContentTaskEnvironment> xNone;
    return pTask ? pTask->environment() : xNone;
}

} // namespace com::kel::vona::hierarchy

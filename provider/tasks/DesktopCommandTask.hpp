#pragma once

#include "tasks/DesktopTask.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Condition.hpp>

#include <memory>

namespace com::kel::vona::hierarchy {

// Runs one command on its content; a command that hands its data to a pump
// makes the task wait until the pump reports its end.
class DesktopCommandTask : public DesktopTask,
                           public ucb::XCommandTask,
                           public io::XStreamListener {
public:
    DesktopCommandTask(const Reference<ucb::XContentTaskEnvironment>& xEnvironment,
        const Reference<ucb::XResultAcceptor>& xResultAcceptor, const ucb::Command& rCommand,
        DesktopContent* pContent);
    ~DesktopCommandTask() override;

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    void run() override;
    void start() override;
    void execute() override;
    void abort() override;
    ucb::ContentTaskStatus getStatus() override;
    Reference<ucb::XContentTaskEnvironment> getEnvironment() override;

    void disposing(const lang::EventObject& rEvent) override;
    void started() override;
    void closed() override;
    void terminated() override;
    void error(const Any& rError) override;
    ucb::Command getCommand() override;

    // Called by a command before it starts the pump behind xControl.
    void waitOn(const Reference<io::XActiveDataControl>& xControl);
    void endTask();

    const ucb::Command& getStoredCommand() const { return m_aCommand; }
    const Reference<ucb::XResultAcceptor>& getResultAcceptor() const { return m_xResultAcceptor; }

private:
    ucb::Command m_aCommand;
    Reference<ucb::XResultAcceptor> m_xResultAcceptor;
    Reference<io::XActiveDataControl> m_xDataControl;
    std::unique_ptr<Condition> m_pCompletion;
};

} // namespace com::kel::vona::hierarchy

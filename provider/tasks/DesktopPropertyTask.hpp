#pragma once

#include "tasks/DesktopTask.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/ucb.hpp>

namespace com::kel::vona::hierarchy {

// Reads or writes a batch of properties of its content, one entry at a time,
// recording the outcome of each entry.
class DesktopPropertyTask final : public DesktopTask, public ucb::XPropertyTask {
public:
    // A client makes one task a content, one after another: the block of the
    // last task gone on a thread serves the next one made there.
    static void* operator new(std::size_t nSize);
    static void operator delete(void* pBlock);

    DesktopPropertyTask(const Reference<ucb::XContentTaskEnvironment>& xEnvironment,
        const Sequence<beans::PropertyValue>& rProperties, ucb::PropertyTaskType eType,
        DesktopContent* pContent);
    ~DesktopPropertyTask() override;

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    void run() override;
    void start() override;
    void execute() override;
    void abort() override;
    ucb::ContentTaskStatus getStatus() override;
    Reference<ucb::XContentTaskEnvironment> getEnvironment() override;

    ucb::PropertyTaskType getType() override;
    Sequence<ucb::PropertyValueInfo> getProperties() override;

    // A task's entries with the request they were made for, when that request
    // is plain data, and the number under which their thread had taken up
    // the vocabulary that gave their handles.
    struct Entries {
        Sequence<ucb::PropertyValueInfo> aValues;
        Sequence<beans::PropertyValue> aRequest;
        unsigned nTakenUp = 0;
    };

private:
    void runGet(Int32 nCount);
    void runSet(Int32 nCount);

    ucb::PropertyTaskType m_eType;
    Entries m_aEntries;
};

} // namespace com::kel::vona::hierarchy

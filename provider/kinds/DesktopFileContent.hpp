/*
 * Serves open, update and synchronize by streaming the file out, and insert by streaming data in;
 * executeCommand leaves other commands to the base. A content without an identifier is first
 * created empty on disk, through its parent's materializeChild and then createAsChild, before
 * commandInsert writes it.
 */
#pragma once

#include "content/DesktopContent.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/ucb.hpp>

#include <sys/stat.h>

#include <atomic>
#include <functional>

namespace com::kel::vona::hierarchy {

// A plain file: moves the file's bytes to a client's sink and from a client's source.
class DesktopFileContent : public DesktopContent {
public:
    DesktopFileContent(const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat, FirstTexts&& rTexts = {});
    ~DesktopFileContent() override;

    // Both list getters call this first, so the kind is registered before its lists are looked up.
    static void initStatics();

    const Sequence<ucb::CommandInfo>& getCommandList() const override;
    const Sequence<beans::Property>& getPropertyList() const override;
    void doDispose() override;
    void updateMembers() override;
    // Fails if the name already exists; the errno is kept for insertAsChild to report.
    bool createAsChild(const String& rParentPath) override;
    propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask) override;
    propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask) override;
    void executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask) override;

    void commandOpen(const ucb::Command& rCommand, DesktopCommandTask* pTask);
    // rOnFailure runs when the data could not be written.
    void commandInsert(const ucb::Command& rCommand, DesktopCommandTask* pTask,
        const std::function<void()>& rOnFailure = {});

private:
    // If writing a newly created file fails, it is unlinked only while still empty and the same
    // inode.
    void insertAsChild(const ucb::Command& rCommand, DesktopCommandTask* pTask);
};

} // namespace com::kel::vona::hierarchy

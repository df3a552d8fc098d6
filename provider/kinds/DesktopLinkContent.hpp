/*
 * Declares the content for symbolic links on top of DesktopContent, overriding its lists, search,
 * creation, property access and command execution. Beside the state of the base class it keeps the
 * link's target, as a string and as a status of its own, so that the link and what it points to
 * can be told apart.
 */
#pragma once

#include "content/DesktopContent.hpp"

#include <com/kel/vona/plixo.hpp>
#include <com/kel/vona/ucb.hpp>

#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

// A symbolic link: offers its target as "targetURL" and describes the target
// in its type flags, dates and read-only flag.
class DesktopLinkContent : public DesktopContent {
public:
    // The default for rTexts is a temporary that lives only for the call, so nothing may keep a
    // reference to it.
    DesktopLinkContent(const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat, FirstTexts&& rTexts = {});
    ~DesktopLinkContent() override;

    static void initStatics();

    const Sequence<ucb::CommandInfo>& getCommandList() const override;
    const Sequence<beans::Property>& getPropertyList() const override;
    void doDispose() override;
    void updateMembers() override;
    void commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
        const Reference<ucb::XSearchCriteriaMatcher>& xMatcher,
        DesktopCommandTask* pTask) const override;
    bool createAsChild(const String& rParentPath) override;
    propState setProperty(Int32 nHandle, const Any& rValue, DesktopPropertyTask* pTask) override;
    propState getProperty(Int32 nHandle, Any& rValue, DesktopPropertyTask* pTask) override;
    void executeCommand(const ucb::Command& rCommand, DesktopCommandTask* pTask) override;

protected:
    String m_aTarget;
    // Has no initializer here, so its fields are indeterminate until a constructor or method sets
    // them.
    struct stat m_aTargetStat;
};

} // namespace com::kel::vona::hierarchy

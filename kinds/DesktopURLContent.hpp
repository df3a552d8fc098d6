/*
 * Declares a desktop content backed by a bookmark file whose sections stay in memory as a
 * SectionList. Property, command and child-creation requests arrive through the virtual methods it
 * overrides from DesktopFileContent. The list of properties is a member of each object rather than
 * a static, as the keys differ from file to file.
 */
#pragma once

#include "kinds/DesktopFileContent.hpp"
#include "kinds/SectionList.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/plixo.hpp>

namespace com::kel::vona::hierarchy {

// A URL bookmark file: its keys are properties, "targetURL" is its URL; the
// file is written back when the keys were changed.
class DesktopURLContent : public DesktopFileContent {
public:
    DesktopURLContent(const String& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat);
    ~DesktopURLContent() override;

    static void initStatics();

    // Both lists are returned by reference, so the sequences behind them must outlive the call; a
    // local one would dangle.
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

    void updatePropsSequence();

protected:
    SectionList m_aSectionList;
    bool m_bSavedOnDispose = false;
    Sequence<beans::Property> m_aPropertyList;
};

} // namespace com::kel::vona::hierarchy

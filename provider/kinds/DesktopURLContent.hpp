#pragma once

#include "kinds/DesktopFileContent.hpp"
#include "kinds/SectionList.hpp"

#include <com/kel/vona/beans.hpp>
#include <com/kel/vona/plixo.hpp>

#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

// A URL bookmark file: its keys are properties, "targetURL" is its URL; the
// file is written back when the keys were changed.
class DesktopURLContent : public DesktopFileContent {
public:
    DesktopURLContent(const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector,
        const struct stat& rStat, FirstTexts&& rTexts = {});
    ~DesktopURLContent() override;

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

    // Rebuilds the content's property list from the kind's and the file's keys.
    void updatePropsSequence();

protected:
    // All use of these is under the content's mutex.
    SectionList m_aSectionList;
    bool m_bSavedOnDispose = false;
    Sequence<beans::Property> m_aPropertyList;

private:
    // Reads the file when it is a regular file of sensible size; otherwise the
    // list is empty and the file counts as not read.
    void readFile();
    // Reads the file again when it is no longer the one that was read.
    bool rereadIfChanged();
    // Writes a changed list back, never throwing, and only over the very file
    // that was read: not over one changed on disk since, and never where the
    // file has gone (moved to the trash, renamed).
    void saveIfModified() noexcept;

    // The file was read (so its contents are in the list and may be written back).
    bool m_bRead = false;
    // Identity of the file as it was read.
    struct stat m_aReadStat { };
};

} // namespace com::kel::vona::hierarchy

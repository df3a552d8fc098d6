#pragma once

#include "content/DesktopContent.hpp"

#include <sys/stat.h>

namespace com::kel::vona::test {

// A content without a path (so not registered, no connector needed), without lists of its own
// and with nothing to make on disk: the base for contents whose behaviour a suite supplies.
class StubContent : public hierarchy::DesktopContent {
public:
    const Sequence<ucb::CommandInfo>& getCommandList() const override
    {
        static const Sequence<ucb::CommandInfo> aNone;
        return aNone;
    }
    const Sequence<beans::Property>& getPropertyList() const override
    {
        static const Sequence<beans::Property> aNone;
        return aNone;
    }
    bool createAsChild(const String&) override { return false; }

protected:
    StubContent()
        : DesktopContent(hierarchy::SharedPath(), {}, emptyStatus())
    {
    }

private:
    static struct stat emptyStatus()
    {
        struct stat aStatus { };
        return aStatus;
    }
};

} // namespace com::kel::vona::test

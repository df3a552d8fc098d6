#pragma once

#include "content/SharedPath.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

#include <atomic>

namespace com::kel::vona::hierarchy {

// An immutable content identifier: a scheme and the rest of the text, joined
// with "://" whenever the whole string is asked for.
class DesktopIdentifier : public WeakObject, public ucb::XContentIdentifier {
public:
    // The location comes first, as every caller has it at hand.
    DesktopIdentifier(const String& rLocation, const String& rScheme);
    // A content's own identifier shares the content's path instead of a copy.
    DesktopIdentifier(const SharedPath& rLocation, const String& rScheme);

    // A content does not keep its identifier alive: a listing would hold one
    // for every child that nobody asks about again. It keeps a link (a plain
    // pointer, rLink) to the one it gave out last; while that one lives, the
    // content gives out the same object again, and when it has gone a new
    // one, for the path at that time. The identifier clears the link as it
    // goes; the content calls unlink when its path changes or it goes.
    static Reference<ucb::XContentIdentifier> linked(
        DesktopIdentifier*& rLink, const SharedPath& rLocation);
    static void unlink(DesktopIdentifier*& rLink);

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    ~DesktopIdentifier() override;

    String getContentIdentifier() override;
    String getContentProviderScheme() override;

private:
    // A content's own identifier: every one names the file scheme, and takes its text as it is.
    DesktopIdentifier(const SharedPath& rLocation, const SharedPath& rScheme);

    const SharedPath m_aLocation;
    const SharedPath m_aScheme; // one block for all of the "file" scheme
    // The content's link to this identifier, while it is one; under the lock
    // of the link's stripe (see linked), also read without it to find that.
    std::atomic<DesktopIdentifier**> m_ppLink { nullptr };
};

} // namespace com::kel::vona::hierarchy

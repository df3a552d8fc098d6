#pragma once

#include "content/SharedPath.hpp"

#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::hierarchy {

// An immutable content identifier: a scheme and the rest of the text, joined
// with "://" whenever the whole string is asked for.
class DesktopIdentifier : public WeakObject, public ucb::XContentIdentifier {
public:
    // The location comes first, as every caller has it at hand.
    DesktopIdentifier(const String& rLocation, const String& rScheme);
    // A content's own identifier shares the content's path instead of a copy.
    DesktopIdentifier(const SharedPath& rLocation, const String& rScheme);

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    ~DesktopIdentifier() override;

    String getContentIdentifier() override;
    String getContentProviderScheme() override;

private:
    const SharedPath m_aLocation;
    const SharedPath m_aScheme; // one block for all of the "file" scheme
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::ucb {

// An identifier of the broker's own making: scheme + "://" + the rest, joined as given.
class ContentIdentifier : public WeakObject, public XContentIdentifier {
public:
    ContentIdentifier(String aScheme, String aRest);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    String getContentIdentifier() override;
    String getContentProviderScheme() override;

private:
    const String m_aScheme;
    const String m_aRest;
};

} // namespace com::kel::vona::ucb

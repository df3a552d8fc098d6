#pragma once

#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

namespace com::kel::vona::test {

// An identifier that gives exactly its text, whatever it looks like; its scheme is the text
// before "://".
class TextIdentifier : public WeakObject, public ucb::XContentIdentifier {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    explicit TextIdentifier(String aText);
    Any queryInterface(const Type& rType) override;
    String getContentIdentifier() override;
    String getContentProviderScheme() override;

private:
    String m_aText;
};

} // namespace com::kel::vona::test

// An identifier made of any text, for feeding providers what clients might send.
#include "support/TextIdentifier.hpp"

namespace com::kel::vona::test {

TextIdentifier::TextIdentifier(String aText)
    : m_aText(std::move(aText))
{
}

Any TextIdentifier::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentIdentifier*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

String TextIdentifier::getContentIdentifier() { return m_aText; }

String TextIdentifier::getContentProviderScheme()
{
    return m_aText.substr(0, m_aText.find(u"://"));
}

} // namespace com::kel::vona::test

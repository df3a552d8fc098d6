// Identifiers of the broker's own making: scheme + "://" + the rest.
#include "ContentIdentifier.hpp"

namespace com::kel::vona::ucb {

// Holds the two halves of an identifier that the broker has cut at "://" and joins them again on
// request. Both are const, so the answers never change and reading them needs no lock.
ContentIdentifier::ContentIdentifier(String aScheme, String aRest)
    : m_aScheme(std::move(aScheme))
    , m_aRest(std::move(aRest))
{
}

Any ContentIdentifier::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<XContentIdentifier*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

String ContentIdentifier::getContentIdentifier() { return m_aScheme + u"://" + m_aRest; }

String ContentIdentifier::getContentProviderScheme() { return m_aScheme; }

} // namespace com::kel::vona::ucb

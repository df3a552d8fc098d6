// A configuration service over an in-memory registry, for tests.
#include "support/FakeConfiguration.hpp"

namespace com::kel::vona::test {

Any FakeConfiguration::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<registry::XSimpleRegistry*>(this),
        static_cast<frame::XConfigManager*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// Each search starts again at the front, so m_aTmp must not contain $(tmp) itself, or the loop
// would not end. With m_aTmp "/x", "$(tmp)/a" becomes "/x/a"; an empty m_aTmp just removes the
// variable.
String FakeConfiguration::substituteVariables(const String& rText)
{
    String aText = rText;
    for (size_t n = aText.find(u"$(tmp)"); n != String::npos; n = aText.find(u"$(tmp)"))
        aText.replace(n, 6, m_aTmp);
    return aText;
}

} // namespace com::kel::vona::test

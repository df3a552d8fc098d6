// One key of an in-memory registry tree.
#include "support/FakeKey.hpp"

namespace com::kel::vona::test {

Any FakeKey::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<registry::XRegistryKey*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

// The hook runs before the check, so it may throw or still supply the value. An empty string that
// was set counts as a value; only a key never set throws.
String FakeKey::getStringValue()
{
    if (m_aBeforeRead)
        m_aBeforeRead();
    if (!m_bHasValue)
        throw registry::InvalidValueException();
    return m_aValue;
}

void FakeKey::setStringValue(const String& rValue)
{
    m_aValue = rValue;
    m_bHasValue = true;
}

// Looks among the direct children for exactly this name and creates nothing.
Reference<registry::XRegistryKey> FakeKey::openKey(const String& rName)
{
    auto aFound = m_aChildren.find(rName);
    return aFound == m_aChildren.end() ? Reference<registry::XRegistryKey>() : aFound->second.get();
}

// Recorded on each call, even when the key exists and is merely returned. Names are joined as they
// are: "/" and "Dir" give "/Dir".
Reference<registry::XRegistryKey> FakeKey::createKey(const String& rName)
{
    m_aCreated.push_back(rName);
    Reference<FakeKey>& rChild = m_aChildren[rName];
    if (!rChild.is())
        rChild = new FakeKey(m_aName + rName);
    return rChild.get();
}

} // namespace com::kel::vona::test

// Registry keys: names, values and children of one key of a simple registry.
#include "RegistryKey.hpp"

namespace com::kel::vona {

RegistryKey::RegistryKey(
    const Reference<SimpleRegistry>& xRegistry, Int32 nGeneration, const String& rPath)
    : m_xRegistry(xRegistry)
    , m_nGeneration(nGeneration)
    , m_aPath(rPath)
{
}

Any RegistryKey::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<registry::XRegistryKey*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

String RegistryKey::getKeyName() { return m_aPath; }

bool RegistryKey::isReadOnly() { return m_xRegistry->isReadOnly(); }

// Reports a closed, deleted or outdated key by returning false, where the other calls on its state
// throw.
bool RegistryKey::isValid()
{
    return !m_bClosed && m_xRegistry->isKeyValid(m_nGeneration, m_aPath);
}

bool RegistryKey::hasValue()
{
    checkNotClosed();
    String aValue;
    return m_xRegistry->getValue(m_nGeneration, m_aPath, aValue);
}

// A key without a value is an error here; hasValue tells the two cases apart beforehand.
String RegistryKey::getStringValue()
{
    checkNotClosed();
    String aValue;
    if (!m_xRegistry->getValue(m_nGeneration, m_aPath, aValue))
        throw registry::InvalidValueException(u"the key " + m_aPath + u" has no value");
    return aValue;
}

void RegistryKey::setStringValue(const String& rValue)
{
    checkNotClosed();
    m_xRegistry->setValue(m_nGeneration, m_aPath, rValue);
}

// Returns an empty reference if the key doesn't exist. An empty name joins to this key's own path
// and gives a second object for the same key.
Reference<registry::XRegistryKey> RegistryKey::openKey(const String& rKeyName)
{
    checkNotClosed();
    String aPath = joinKeyPath(m_aPath, rKeyName);
    if (!m_xRegistry->contains(m_nGeneration, m_aPath, aPath))
        return {};
    return makeKey(aPath);
}

// An existing key is no error: createPath leaves it as it is and a new object for it is returned.
Reference<registry::XRegistryKey> RegistryKey::createKey(const String& rKeyName)
{
    checkNotClosed();
    String aPath = joinKeyPath(m_aPath, rKeyName);
    m_xRegistry->createPath(m_nGeneration, m_aPath, aPath);
    return makeKey(aPath);
}

void RegistryKey::deleteKey(const String& rKeyName)
{
    checkNotClosed();
    String aPath = joinKeyPath(m_aPath, rKeyName);
    // A name without components, such as "" or "/", would otherwise delete this key itself.
    if (aPath == m_aPath)
        throw registry::InvalidRegistryException(u"no key name given to delete below " + m_aPath);
    if (!m_xRegistry->erase(m_nGeneration, m_aPath, aPath))
        throw registry::InvalidRegistryException(u"there is no key " + aPath);
}

// Closes this object alone. The entry stays in the registry, and other objects for the same path
// go on working.
void RegistryKey::closeKey() { m_bClosed = true; }

Sequence<Reference<registry::XRegistryKey>> RegistryKey::openKeys()
{
    checkNotClosed();
    Sequence<Reference<registry::XRegistryKey>> aKeys;
    // The paths are a copy taken under the registry's mutex. A child deleted by another thread
    // meanwhile still gets an object, whose isValid then returns false.
    for (const String& rPath : m_xRegistry->getChildren(m_nGeneration, m_aPath))
        aKeys.push_back(makeKey(rPath));
    return aKeys;
}

// These are full paths such as "/a/b", not last components, so callers that want the short name
// must cut it off.
Sequence<String> RegistryKey::getKeyNames()
{
    checkNotClosed();
    return Sequence<String>(m_xRegistry->getChildren(m_nGeneration, m_aPath));
}

void RegistryKey::checkNotClosed() const
{
    if (m_bClosed)
        throw registry::InvalidRegistryException(u"the key " + m_aPath + u" is closed");
}

Reference<registry::XRegistryKey> RegistryKey::makeKey(const String& rPath)
{
    // Passing on the generation makes the new key go stale together with this one.
    return Reference<registry::XRegistryKey>(new RegistryKey(m_xRegistry, m_nGeneration, rPath));
}

} // namespace com::kel::vona

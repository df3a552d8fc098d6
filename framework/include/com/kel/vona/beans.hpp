#pragma once

/// @file
/// Module com.kel.vona.beans: properties and their change events.

#include <com/kel/vona/lang.hpp>
#include <vona/Any.hpp>
#include <vona/Reference.hpp>
#include <vona/Sequence.hpp>
#include <vona/Type.hpp>

namespace com::kel::vona::beans {

enum class PropertyState : Int32 { DIRECT_VALUE = 0, DEFAULT_VALUE = 1, AMBIGUOUS_VALUE = 2 };
VONA_ENUM(PropertyState, com.kel.vona.beans.PropertyState)

/// Bits of Property::Attributes.
namespace PropertyAttribute {
// Separate bits, to be combined with |: a bound, read-only property has 2 | 16 = 18.
inline constexpr Int16 BOUND = 2;
inline constexpr Int16 READONLY = 16;
} // namespace PropertyAttribute

/// A property as a content declares it: its name, handle, type and attributes.
struct Property {
    VONA_STRUCT(com.kel.vona.beans.Property)
    String Name;
    Int32 Handle = -1;
    // The type is written qualified because the member takes the same name and hides it inside the
    // struct.
    vona::Type Type;
    Int16 Attributes = 0;

    bool operator==(const Property&) const = default;
};

/// A property's value to read or write, by name (or by handle when the name is empty).
struct PropertyValue {
    VONA_STRUCT(com.kel.vona.beans.PropertyValue)
    String Name;
    // Callers fill the struct by position, as in { name, -1, Any(), DIRECT_VALUE }, so the order
    // of the members must stay.
    Int32 Handle = -1;
    Any Value;
    PropertyState State = PropertyState::DIRECT_VALUE;

    bool operator==(const PropertyValue&) const = default;
};

/// One property that changed, with its value before and after.
struct PropertyChangeEvent : lang::EventObject {
    VONA_STRUCT(com.kel.vona.beans.PropertyChangeEvent)
    String PropertyName;
    bool Further = false;
    // Starts at 0, unlike the -1 of the handles in Property and PropertyValue.
    Int32 PropertyHandle = 0;
    Any OldValue;
    Any NewValue;
};

/// A property that the content does not have.
class UnknownPropertyException : public lang::Exception {
public:
    VONA_EXCEPTION(com.kel.vona.beans.UnknownPropertyException)
    using lang::Exception::Exception;
};

/// The properties that a content has.
class XPropertySetInfo : public lang::XInterface {
public:
    VONA_INTERFACE(com.kel.vona.beans.XPropertySetInfo)
    virtual Sequence<Property> getProperties() = 0;
    virtual Property getPropertyByName(const String& rName) = 0;
    virtual bool hasPropertyByName(const String& rName) = 0;
};

/// Hears batches of property changes (see XPropertyTaskProcessor::addPropertiesChangeListener).
class XPropertiesChangeListener : public lang::XEventListener {
public:
    VONA_INTERFACE(com.kel.vona.beans.XPropertiesChangeListener)
    virtual void propertiesChange(const Sequence<PropertyChangeEvent>& rEvents) = 0;
};

} // namespace com::kel::vona::beans

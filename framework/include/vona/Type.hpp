#pragma once

/// @file
/// Framework types and their names.

#include <string>
#include <type_traits>

#include <vona/Types.hpp>

namespace com::kel::vona {

/// The kind of a type, in the order of its numbers.
enum class TypeClass {
    VOID,
    BOOLEAN,
    BYTE,
    SHORT,
    LONG,
    HYPER,
    DOUBLE,
    STRING,
    TYPE,
    ANY,
    ENUM,
    STRUCT,
    EXCEPTION,
    SEQUENCE,
    INTERFACE
};

/// A type of the framework: its class and its full name ("long", "[]string",
/// "com.kel.vona.ucb.Command"). Two types are the same when both agree.
class Type {
public:
    Type();
    Type(TypeClass eClass, std::string aName);

    TypeClass getTypeClass() const { return m_eClass; }
    const std::string& getName() const { return m_aName; }
    String getTypeName() const;

    /// The same object in the common case; the hash of the name turns most
    /// different types away without comparing the names.
    bool operator==(const Type& rOther) const
    {
        return this == &rOther
            || (m_nNameHash == rOther.m_nNameHash && m_eClass == rOther.m_eClass
                && m_aName == rOther.m_aName);
    }

private:
    TypeClass m_eClass;
    std::string m_aName;
    std::size_t m_nNameHash;
};

/// The framework type of a C++ type. Records, exceptions and interfaces declare
/// theirs with a static_type() member (VONA_STRUCT and friends); enums with an
/// ADL-found vonaTypeOf overload (VONA_ENUM); the rest are specialised here
/// and in the headers of Any, Sequence and Reference.
template <class T> struct TypeOf {
    static const Type& get()
    {
        if constexpr (requires { T::static_type(); })
            return T::static_type();
        else
            return vonaTypeOf(static_cast<const T*>(nullptr));
    }
};

#define VONA_SIMPLE_TYPE_(CppType, Class, Name)                                                    \
    template <> struct TypeOf<CppType> {                                                           \
        static const Type& get()                                                                   \
        {                                                                                          \
            static const Type aType(TypeClass::Class, Name);                                       \
            return aType;                                                                          \
        }                                                                                          \
    };
VONA_SIMPLE_TYPE_(void, VOID, "void")
VONA_SIMPLE_TYPE_(bool, BOOLEAN, "boolean")
VONA_SIMPLE_TYPE_(Int8, BYTE, "byte")
VONA_SIMPLE_TYPE_(Int16, SHORT, "short")
VONA_SIMPLE_TYPE_(Int32, LONG, "long")
VONA_SIMPLE_TYPE_(Int64, HYPER, "hyper")
VONA_SIMPLE_TYPE_(double, DOUBLE, "double")
VONA_SIMPLE_TYPE_(String, STRING, "string")
VONA_SIMPLE_TYPE_(Type, TYPE, "type")
#undef VONA_SIMPLE_TYPE_

template <class T> const Type& getType() { return TypeOf<std::remove_cvref_t<T>>::get(); }

} // namespace com::kel::vona

#define VONA_DECLARE_TYPE_(Class, Name)                                                            \
public:                                                                                            \
    static const ::com::kel::vona::Type& static_type()                                             \
    {                                                                                              \
        static const ::com::kel::vona::Type aType(::com::kel::vona::TypeClass::Class, #Name);      \
        return aType;                                                                              \
    }

/// Inside an interface class: VONA_INTERFACE(com.kel.vona.ucb.XContent)
#define VONA_INTERFACE(Name) VONA_DECLARE_TYPE_(INTERFACE, Name)
/// Inside a record: VONA_STRUCT(com.kel.vona.ucb.Command)
#define VONA_STRUCT(Name) VONA_DECLARE_TYPE_(STRUCT, Name)
/// Inside an exception class: VONA_EXCEPTION(com.kel.vona.lang.RuntimeException)
#define VONA_EXCEPTION(Name) VONA_DECLARE_TYPE_(EXCEPTION, Name)
/// After an enum, in the enum's namespace: VONA_ENUM(ContentTaskStatus,
/// com.kel.vona.ucb.ContentTaskStatus)
#define VONA_ENUM(Enum, Name)                                                                      \
    inline const ::com::kel::vona::Type& vonaTypeOf(const Enum*)                                   \
    {                                                                                              \
        static const ::com::kel::vona::Type aType(::com::kel::vona::TypeClass::ENUM, #Name);       \
        return aType;                                                                              \
    }

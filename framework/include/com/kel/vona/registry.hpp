#pragma once

/// @file
/// Module com.kel.vona.registry: registries and their keys.

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona::registry {

/// A registry that cannot be opened, read or written.
class InvalidRegistryException : public lang::Exception {
    VONA_EXCEPTION(com.kel.vona.registry.InvalidRegistryException)
    using Exception::Exception;
};

/// A registry key without a value of the kind asked for.
class InvalidValueException : public lang::Exception {
    VONA_EXCEPTION(com.kel.vona.registry.InvalidValueException)
    using Exception::Exception;
};

/// One key of a registry. Key names are paths of '/'-separated components;
/// a name given to openKey, createKey or deleteKey is relative to this key
/// (a leading '/' and empty components are ignored). Operations on a key that
/// is closed, deleted or whose registry is closed throw InvalidRegistryException.
class XRegistryKey : public lang::XInterface {
    VONA_INTERFACE(com.kel.vona.registry.XRegistryKey)
    /// The full path of the key ("/" for the root key).
    virtual String getKeyName() = 0;
    virtual bool isReadOnly() = 0;
    /// False once the key is closed or deleted, or its registry is closed.
    virtual bool isValid() = 0;
    virtual bool hasValue() = 0;
    /// Throws InvalidValueException when the key holds no value.
    virtual String getStringValue() = 0;
    virtual void setStringValue(const String& rValue) = 0;
    /// The subkey, or an empty reference when it does not exist.
    virtual Reference<XRegistryKey> openKey(const String& rKeyName) = 0;
    /// The subkey, made with every missing key on the way.
    virtual Reference<XRegistryKey> createKey(const String& rKeyName) = 0;
    /// Deletes the subkey and everything below it; InvalidRegistryException
    /// when there is no such key.
    virtual void deleteKey(const String& rKeyName) = 0;
    virtual void closeKey() = 0;
    virtual Sequence<Reference<XRegistryKey>> openKeys() = 0;
    /// Full paths of the direct subkeys, in the order of their names.
    virtual Sequence<String> getKeyNames() = 0;
};

/// A registry kept in a file.
class XSimpleRegistry : public lang::XInterface {
    VONA_INTERFACE(com.kel.vona.registry.XSimpleRegistry)
    virtual String getURL() = 0;
    /// Opens the registry at rURL (a path or a "file://" URL); with bCreate a
    /// missing file is a new, empty registry. InvalidRegistryException when it
    /// cannot be opened or read.
    virtual void open(const String& rURL, bool bReadOnly, bool bCreate) = 0;
    virtual bool isValid() = 0;
    /// Saves what was changed and closes; InvalidRegistryException when the
    /// changes cannot be written (the registry stays open then).
    virtual void close() = 0;
    /// Closes and removes the file.
    virtual void destroy() = 0;
    virtual Reference<XRegistryKey> getRootKey() = 0;
    virtual bool isReadOnly() = 0;
};

} // namespace com::kel::vona::registry

#pragma once

#include <vona/Type.hpp>
#include <vona/Types.hpp>

#include <initializer_list>
#include <string>

namespace com::kel::vona::hierarchy {

// The static property and command lists of the content kinds, which the root keeps.
class DesktopKindLists {
public:
    DesktopKindLists() = delete;

    struct PropertyEntry {
        Int32 nHandle;
        Int16 nAttributes;
        Type aType = Type(); // void for most; a client reads a typed one's values as such
    };

    // Registers the lists of rKind unless the root has them already: the lists of rParent (none
    // for "") followed by the given properties and commands. The lists live in the root, so a
    // root made after an earlier one has gone gets them again; that is why the root's lists are
    // tested rather than a flag. The parent's lists must be registered first.
    static void registerOnce(const std::string& rKind, const std::string& rParent,
        std::initializer_list<PropertyEntry> aProperties, std::initializer_list<Int32> aCommands);
};

} // namespace com::kel::vona::hierarchy

#pragma once

#include <vona/Type.hpp>
#include <vona/Types.hpp>

#include <initializer_list>
#include <string>

namespace com::kel::vona::hierarchy {

// The static property and command lists of the content kinds, kept in the vocabulary that every
// content shares.
class DesktopKindLists {
public:
    DesktopKindLists() = delete;

    struct PropertyEntry {
        Int32 nHandle;
        Int16 nAttributes;
        Type aType = Type(); // void for most; a client reads a typed one's values as such
    };

    // Registers the lists of rKind unless the vocabulary has them already: the lists of rParent
    // (none for "") followed by the given properties and commands. A vocabulary made after every
    // content of an earlier one has gone gets them again; that is why its lists are tested rather
    // than a flag. The parent's lists must be registered first.
    static void registerOnce(const std::string& rKind, const std::string& rParent,
        std::initializer_list<PropertyEntry> aProperties, std::initializer_list<Int32> aCommands);
};

} // namespace com::kel::vona::hierarchy

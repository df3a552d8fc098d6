#pragma once

namespace com::kel::vona::ucb {

// The public names of the trash can: clients reach it by its service through a service manager,
// or through the content broker by its URL. The broker spells the same names out, since the
// framework sees nothing of the layers above it.
struct TrashCanNames {
    static constexpr const char16_t* SERVICE = u"com.kel.vona.ucb.TrashCan";
    static constexpr const char16_t* IMPLEMENTATION = u"com.kel.vona.ucb.comp.TrashCan";
    static constexpr const char16_t* SCHEME = u"vnd.kel.tamberlink.trashcan";
    static constexpr const char16_t* URL = u"vnd.kel.tamberlink.trashcan:///";
    static constexpr const char16_t* CONTENT_TYPE = u"application/vnd.kel.tamberlink.trashcan";
};

} // namespace com::kel::vona::ucb

#pragma once

#include <com/kel/vona/lang.hpp>
#include <trash/TrashLayout.hpp>
#include <vona/Reference.hpp>

#include <memory>
#include <string>
#include <vector>

namespace com::kel::vona {

// The trashes of this user under the layout the settings choose: the key "Trash-Layout" at the
// top of the settings file, "own" (the provider's layout, the default) or "freedesktop" (the
// desktop's home trash and a trash on each volume).
class TrashPlaces {
public:
    enum class Layout { OWN, FREEDESKTOP };
    static constexpr const char* UNKNOWN_LAYOUT
        = "the trash layout in the settings is neither own nor freedesktop";

    // The layout the settings name. Throws io::IOException(UNKNOWN_LAYOUT) for another value.
    static Layout configuredLayout(const Reference<lang::XMultiServiceFactory>& xServiceManager);
    // The user's home by the one rule of every part (UserPaths). Throws io::IOException when
    // there is none.
    static std::string home();
    // The desktop's home trash: $XDG_DATA_HOME/Trash, or home/.local/share/Trash. Throws
    // io::IOException without a home.
    static std::string homeTrash();
    // The trashes the settings choose; the own one where TrashLocation finds it for home().
    // Throws io::IOException.
    static TrashPlaces configured(const Reference<lang::XMultiServiceFactory>& xServiceManager);

    // aDirectory: the own layout's trash directory, or the desktop's home trash. aOwnDirectory:
    // in the desktop's layout, the own layout's trash, whose items stay listed and restorable
    // after the settings switched layouts (empty: none).
    TrashPlaces(Layout eLayout, std::string aDirectory, std::string aOwnDirectory = {});

    Layout layout() const { return m_eLayout; }
    const std::string& directory() const { return m_aDirectory; }
    // The trash an item at rOriginal goes to: the own trash; in the desktop's layout the home
    // trash, or for an item on another file system that volume's trash (made when needed),
    // or the home trash when the volume has none this user may use (the move then copies).
    std::shared_ptr<const TrashLayout> forItem(const std::string& rOriginal) const;
    // The trash whose directory is rPath or holds it; null when none does.
    std::shared_ptr<const TrashLayout> holding(const std::string& rPath) const;
    // The trashes to list: the own trash, or the home trash, the own trash when there is one,
    // and the trash this user has on each mounted volume.
    std::vector<std::shared_ptr<const TrashLayout>> all() const;

private:
    std::shared_ptr<const TrashLayout> main() const;

    // The own layout's trash of the desktop's layout, when it exists.
    std::shared_ptr<const TrashLayout> formerOwn() const;

    Layout m_eLayout;
    std::string m_aDirectory;
    std::string m_aOwnDirectory;
};

} // namespace com::kel::vona

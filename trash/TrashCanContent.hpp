#pragma once

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <trash/TrashPlaces.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace com::kel::vona::ucb {

// The content behind "vnd.kel.tamberlink.trashcan:///". trashContent records an item that was
// moved into a trash in that trash's journal (unless the mover recorded it already, as the
// desktop provider does), so that a client can list what the trashes of the layout hold, since
// when and how large it is, and delete items of them for good. Listeners hear an insertion event
// for every recorded item and a removal event for every item deleted for good.
class TrashCanContent : public WeakObject, public XContent, public XTrashCan {
public:
    // The trash can of the trashes the settings of xServiceManager choose, for the user's home.
    // Throws io::IOException when the settings name no usable trash.
    static Reference<lang::XInterface> createInstance(
        const Reference<lang::XMultiServiceFactory>& xServiceManager);

    explicit TrashCanContent(TrashPlaces aPlaces);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<XContentIdentifier> getIdentifier() override;
    String getContentType() override;
    void addContentEventListener(const Reference<XContentEventListener>& xListener) override;
    void removeContentEventListener(const Reference<XContentEventListener>& xListener) override;

    // Throws lang::IllegalArgumentException for an identifier that is not a "file://" one of an
    // item inside a trash, and io::IOException when the index cannot be written.
    void trashContent(const Reference<XPropertyTaskProcessor>& Properties,
        const Reference<XContentIdentifier>& Identifier) override;
    // The items of every trash of the layout; a volume's trash that cannot be read is left out,
    // the main trash's errors reach the caller.
    Sequence<TrashedContent> getTrashedContents() override;
    Sequence<TrashedContent> findTrashedContent(const String& URL) override;
    Sequence<PurgedContent> purgeTrashedContents(const Sequence<String>& TrashURLs,
        Int32 OlderThanDays, const Reference<task::XProgressHandler>& Progress) override;

    // Where the tests read the clock from.
    using Clock = std::time_t (*)();
    void setClock(Clock pClock) { m_pClock = pClock; }

private:
    // What every trash of the layout holds.
    std::vector<TrashEntry> entries() const;
    // The item at rPath in a trash when an entry names it, else the latest deletion of the
    // original place rPath that an entry names (in the last trash of the listing that has one).
    std::optional<TrashEntry> lookUp(const std::string& rPath) const;
    // The items rTrashURLs name by their place: each one an entry names looked up alone, the
    // others (found or damaged ones) in the listing.
    std::vector<TrashEntry> named(const Sequence<String>& rTrashURLs) const;
    // The listed items (with their sizes) that a purge takes.
    std::vector<TrashedContent> chosen(const Sequence<String>& rTrashURLs, Int32 nOlderThanDays);
    // Deletes one item for good as a journaled operation: "" or why something is left.
    String purge(const std::string& rTrashPath, const std::function<void(std::uint64_t)>& rRemoved);
    // Deletes a damaged record (rRecord, may be empty) and the item without a valid record at
    // rTrashPath (may be empty): "" or why something is left.
    String purgeDamaged(const std::string& rTrashPath, const std::string& rRecord,
        const std::function<void(std::uint64_t)>& rRemoved);
    void broadcast(Int32 nAction, const Reference<XContent>& xContent,
        const Reference<XContentIdentifier>& xIdentifier);

    TrashPlaces m_aPlaces;
    Clock m_pClock;
    Mutex m_aMutex;
    std::vector<Reference<XContentEventListener>> m_aListeners;
};

} // namespace com::kel::vona::ucb

#pragma once

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/TrashJournal.hpp>
#include <vona/WeakObject.hpp>

#include <ctime>
#include <string>
#include <vector>

namespace com::kel::vona::ucb {

// The content behind "vnd.kel.tamberlink.trashcan:///". trashContent records an item that was
// moved into the trash in the trash's journal (unless the mover recorded it already, as the
// desktop provider does), so that a client can list what the trash holds and since when.
// Listeners hear an insertion event for every recorded item.
class TrashCanContent : public WeakObject, public XContent, public XTrashCan {
public:
    static constexpr const char16_t* SCHEME = u"vnd.kel.tamberlink.trashcan";

    explicit TrashCanContent(std::string aTrashDirectory);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<XContentIdentifier> getIdentifier() override;
    String getContentType() override;
    void addContentEventListener(const Reference<XContentEventListener>& xListener) override;
    void removeContentEventListener(const Reference<XContentEventListener>& xListener) override;

    // Throws lang::IllegalArgumentException for an identifier that is not a "file://" one of an
    // item inside the trash, and io::IOException when the index cannot be written.
    void trashContent(const Reference<XPropertyTaskProcessor>& Properties,
        const Reference<XContentIdentifier>& Identifier) override;
    Sequence<TrashedContent> getTrashedContents() override;

    // Where the tests read the clock from.
    using Clock = std::time_t (*)();
    void setClock(Clock pClock) { m_pClock = pClock; }

private:
    TrashJournal m_aJournal;
    Clock m_pClock;
    Mutex m_aMutex;
    std::vector<Reference<XContentEventListener>> m_aListeners;
};

} // namespace com::kel::vona::ucb

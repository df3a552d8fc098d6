#pragma once

#include <com/kel/vona/lang.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/WeakObject.hpp>

#include <ctime>
#include <string>
#include <vector>

namespace com::kel::vona::ucb {

// The content behind "vnd.kel.tamberlink.trashcan:///". trashContent records an item that was
// moved into the trash: a line with the time of deletion (UTC, ISO 8601), a tab and the item's
// path in the trash is added to the index file in the trash directory, so that a client can
// list what the trash holds and since when. The index is rewritten whole through a new file
// that replaces it, so a failure never leaves it half written. Listeners hear an insertion
// event for every recorded item.
class TrashCanContent : public WeakObject, public XContent, public XTrashCan {
public:
    static constexpr const char16_t* SCHEME = u"vnd.kel.tamberlink.trashcan";
    static constexpr const char* INDEX_NAME = ".vona-trash-index";

    // The trash directory as the desktop provider computes it: the configured
    // "Directories"/"Trash-Dir" (variables substituted) + "/fsys-trash", else the home
    // directory + "/.qv-fsys-trash".
    static std::string locateTrashDirectory(
        const Reference<lang::XMultiServiceFactory>& xServiceManager);

    explicit TrashCanContent(std::string aTrashDirectory);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    Reference<XContentIdentifier> getIdentifier() override;
    String getContentType() override;
    void addContentEventListener(const Reference<XContentEventListener>& xListener) override;
    void removeContentEventListener(const Reference<XContentEventListener>& xListener) override;

    // Throws lang::IllegalArgumentException for an identifier that is not a "file://" one and
    // io::IOException when the index cannot be written.
    void trashContent(const Reference<XPropertyTaskProcessor>& Properties,
        const Reference<XContentIdentifier>& Identifier) override;
    Sequence<TrashedContent> getTrashedContents() override;

    // Where the tests read the clock from.
    using Clock = std::time_t (*)();
    void setClock(Clock pClock) { m_pClock = pClock; }

private:
    void appendToIndex(const std::string& rTrashPath);

    const std::string m_aTrashDirectory;
    Clock m_pClock;
    Mutex m_aMutex;
    std::vector<Reference<XContentEventListener>> m_aListeners;
};

} // namespace com::kel::vona::ucb

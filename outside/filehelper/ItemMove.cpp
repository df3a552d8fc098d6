// ItemMove: rename, else copy into place and remove what was copied.
#include "filehelper/ItemMove.hpp"

#include "ItemPlace.hpp"

#include <cerrno>
#include <utility>

namespace com::kel::vona::hierarchy {

// Moves an item by renaming it and falls back to copying when the rename answers EXDEV; a source
// that is to be kept is copied at once. run() deletes the source only after place() has succeeded.
// The copy object is made when first needed and then kept, since removing the source and reporting
// leftovers or the failed entry depend on it.
ItemMove::ItemMove(std::string aSource, std::string aDestination)
    : m_aSource(std::move(aSource))
    , m_aDestination(std::move(aDestination))
{
}

ItemMove::~ItemMove() = default;

vona::Int32 ItemMove::place()
{
    if (aborted())
        return ECANCELED;
    if (m_bKeepSource)
        return copy();
    // Once a copy has been started, a repeated place() continues with the same copy object and
    // does not try the rename again.
    const vona::Int32 nError = m_pCopy ? EXDEV : rename();
    return nError == EXDEV ? copy() : nError;
}

vona::Int32 ItemMove::rename()
{
    return filehelper::renameItem(filehelper::ItemPlace(m_aSource, m_nSourceFolder),
        filehelper::ItemPlace(m_aDestination, m_nDestinationFolder));
}

vona::Int32 ItemMove::copy()
{
    if (!m_pCopy) {
        if (m_aBeforeCopy)
            m_aBeforeCopy();
        m_pCopy = std::make_unique<CrossDeviceMove>(m_aSource, m_aDestination);
        m_pCopy->setProgress(m_aProgress);
        m_pCopy->setAbortCheck(m_aAborted);
        m_pCopy->setSourceFolder(m_nSourceFolder);
        m_pCopy->setDestinationFolder(m_nDestinationFolder);
    }
    return m_pCopy->copy(true);
}

vona::Int32 ItemMove::removeSource()
{
    if (m_bKeepSource || !copied())
        return 0;
    return m_pCopy->removeSource();
}

vona::Int32 ItemMove::run()
{
    if (const vona::Int32 nError = place())
        return nError;
    return removeSource();
}

const std::vector<std::string>& ItemMove::leftInPlace() const
{
    // Static, because a reference is returned even when there was no copy.
    static const std::vector<std::string> aNothing;
    return m_pCopy ? m_pCopy->leftInPlace() : aNothing;
}

const std::string& ItemMove::failedEntry() const
{
    static const std::string aNone;
    return m_pCopy ? m_pCopy->failedEntry() : aNone;
}

} // namespace com::kel::vona::hierarchy

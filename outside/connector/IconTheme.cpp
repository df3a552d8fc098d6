// One icon theme: its index, its size folders and the icons found in them.
#include "IconTheme.hpp"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unordered_map>

#include <vona/BoundedReader.hpp>
#include <vona/DirectoryReader.hpp>
#include <vona/Path.hpp>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::size_t INDEX_LIMIT = 1024 * 1024;

// The items of a comma-separated list that name a place below the theme, as views into it.
std::vector<std::string_view> splitList(std::string_view aList)
{
    // The views point into the caller's text, so that text must outlive the result; load keeps
    // each list in a named string for this reason. Items are not trimmed: a space after a comma
    // stays part of the name.
    std::vector<std::string_view> aItems;
    std::size_t nStart = 0;
    // An item that ends at the end of the text sets nStart to size + 1, which ends the loop. An
    // empty list gives one empty item, which is dropped below.
    while (nStart <= aList.size()) {
        std::size_t nEnd = aList.find(',', nStart);
        if (nEnd == std::string_view::npos)
            nEnd = aList.size();
        const std::string_view aItem = aList.substr(nStart, nEnd - nStart);
        // Absolute items and those with ".." anywhere in them are dropped, since the rest are
        // joined to a base folder. "48x48/apps,,../x,/etc" leaves only "48x48/apps".
        if (!aItem.empty() && aItem.front() != '/' && aItem.find("..") == std::string_view::npos)
            aItems.push_back(aItem);
        nStart = nEnd + 1;
    }
    return aItems;
}

int number(const KeyFile& rFile, const std::string& rGroup, const char* pKey, int nDefault)
{
    std::optional<std::string> aValue = rFile.getValue(rGroup, pKey);
    // A missing or empty value gives the default, but text that is no number gives 0 from atoi.
    // "Size=abc" thus becomes size 0, which sizesOf treats as unusable.
    return aValue && !aValue->empty() ? std::atoi(aValue->c_str()) : nDefault;
}

// The names in a folder, empty when it cannot be read.
TextSet namesIn(const std::string& rFolder)
{
    TextSet aNames;
    DirectoryReader aReader(::open(rFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (const struct dirent* pEntry = aReader.next())
        aNames.insert(pEntry->d_name);
    return aNames;
}

// Themes link many icons to others; a dangling link is no icon.
bool isIconFile(const std::string& rPath)
{
    struct stat aStat { };
    return ::stat(rPath.c_str(), &aStat) == 0 && S_ISREG(aStat.st_mode);
}

} // namespace

std::unique_ptr<IconTheme> IconTheme::load(
    const std::string& rName, const std::vector<std::string>& rBaseDirectories)
{
    // The name becomes one path component below each base folder, so anything that would name the
    // base folder itself, its parent or a deeper path is refused. Parent names come from index
    // files and need this check as much as the configured theme.
    if (rName.empty() || rName.find('/') != std::string::npos || rName == "." || rName == "..")
        return nullptr;
    std::optional<std::string> aIndex;
    // The order of the base folders decides: the first index that can be read describes the theme,
    // and indexes in later folders are not merged into it.
    for (const std::string& rBase : rBaseDirectories)
        if ((aIndex = BoundedReader::readWhole(joinPath(joinPath(rBase, rName), "index.theme"),
                 INDEX_LIMIT, BoundedReader::Links::Follow)))
            break;
    if (!aIndex)
        return nullptr;
    std::unique_ptr<IconTheme> pTheme(new IconTheme);
    pTheme->m_pIndex = std::make_unique<KeyFile>(*aIndex);
    const KeyFile& aFile = *pTheme->m_pIndex;
    const std::string aGroup = "Icon Theme";
    pTheme->m_aName = rName;
    const std::string aParents = aFile.getValue(aGroup, "Inherits").value_or("");
    for (const std::string_view aParent : splitList(aParents))
        pTheme->m_aParents.emplace_back(aParent);
    pTheme->m_aRoots.reserve(rBaseDirectories.size());
    // Each base folder gets a root, even one without this theme, so positions in m_aRoots follow
    // the order of the base folders. All roots must be open before isInstalled is asked, because
    // it looks through every one of them.
    for (const std::string& rBase : rBaseDirectories)
        pTheme->openRoot(joinPath(rBase, rName));
    // Index files list far more folders than a theme installs (hicolor names hundreds): only
    // those that some base folder has are kept.
    const std::string aDirectories = aFile.getValue(aGroup, "Directories").value_or("");
    for (const std::string_view aDir : splitList(aDirectories))
        if (pTheme->isInstalled(aDir))
            pTheme->m_aDirectories.push_back(Directory { std::string(aDir), std::nullopt });
    // This waits until m_aDirectories is complete, because the numbers stored for a cache are
    // positions in that list. A root with neither a cache nor any names holds no icons, so it does
    // not force the slower search of all folders.
    for (Root& rRoot : pTheme->m_aRoots) {
        pTheme->numberCacheDirectories(rRoot);
        pTheme->m_bAllCached = pTheme->m_bAllCached && (rRoot.pCache || rRoot.aPresent.empty());
    }
    return pTheme;
}

void IconTheme::openRoot(std::string aFolder)
{
    Root& rRoot = m_aRoots.emplace_back();
    rRoot.aFolder = std::move(aFolder);
    rRoot.pCache = IconCache::open(rRoot.aFolder);
    if (!rRoot.pCache) {
        // Only the top level is read: "48x48" is recorded, not "48x48/apps". isInstalled and holds
        // therefore cut a folder's name at its first slash before they look here.
        rRoot.aPresent = namesIn(rRoot.aFolder);
        return;
    }
    for (std::string& rCached : rRoot.pCache->getDirectories())
        rRoot.aPresent.insert(std::move(rCached));
}

bool IconTheme::isInstalled(std::string_view aDirectory) const
{
    // For "48x48/apps", a root with a cache must list exactly that, while one without needs only
    // "48x48" at its top. A folder kept on the second ground may still not exist; holds finds that
    // out when it checks the file.
    const std::string_view aTop = aDirectory.substr(0, aDirectory.find('/'));
    return std::any_of(m_aRoots.begin(), m_aRoots.end(), [&](const Root& rRoot) {
        return rRoot.aPresent.find(rRoot.pCache ? aDirectory : aTop) != rRoot.aPresent.end();
    });
}

const IconTheme::Sizes& IconTheme::sizesOf(std::uint32_t nDirectory) const
{
    // The result is stored in the mutable aSizes even though the method is const, which is why two
    // threads must not search one theme at once. The returned reference stays good because
    // m_aDirectories does not change after load.
    const Directory& rDirectory = m_aDirectories[nDirectory];
    if (rDirectory.aSizes)
        return *rDirectory.aSizes;
    const std::string& rName = rDirectory.aName;
    // The value is stored before it is filled in, so an unusable folder is remembered too and its
    // group is not read again.
    Sizes& rSizes = rDirectory.aSizes.emplace(Sizes {});
    rSizes.nSize = number(*m_pIndex, rName, "Size", 0);
    // Icons for other scales would look wrong at the sizes asked for here.
    rSizes.bUsable = rSizes.nSize > 0 && number(*m_pIndex, rName, "Scale", 1) == 1;
    if (!rSizes.bUsable)
        return rSizes;
    // Without limits of its own, a folder spans just its nominal size. An absent or unknown Type
    // falls back to Threshold below.
    rSizes.nMinSize = number(*m_pIndex, rName, "MinSize", rSizes.nSize);
    rSizes.nMaxSize = number(*m_pIndex, rName, "MaxSize", rSizes.nSize);
    rSizes.nThreshold = number(*m_pIndex, rName, "Threshold", 2);
    const std::string aType = m_pIndex->getValue(rName, "Type").value_or("Threshold");
    rSizes.eType = aType == "Fixed" ? SizeType::Fixed
        : aType == "Scalable"       ? SizeType::Scalable
                                    : SizeType::Threshold;
    return rSizes;
}

void IconTheme::numberCacheDirectories(Root& rRoot) const
{
    if (!rRoot.pCache)
        return;
    std::unordered_map<std::string_view, std::uint32_t> aListed;
    // When the index lists a folder twice, emplace keeps the first position.
    for (std::uint32_t nDir = 0; nDir < m_aDirectories.size(); ++nDir)
        aListed.emplace(m_aDirectories[nDir].aName, nDir);
    for (const std::string& rCached : rRoot.pCache->getDirectories()) {
        auto aFound = aListed.find(rCached);
        // Every folder of the cache adds one entry, listed or not, because findPng answers with
        // the cache's own folder numbers and find uses them as positions here. Skipping the
        // unlisted ones would shift all later numbers.
        rRoot.aCacheDirectories.push_back(aFound == aListed.end() ? NOT_LISTED : aFound->second);
    }
}

int IconTheme::distance(const Sizes& rDirectory, int nSize)
{
    // The result is 0 for a fit and otherwise the pixels missing or in excess. A Fixed folder of
    // 48 is 16 away from 32; a Scalable one from 16 to 256 is 0 away from 100 and 44 away from
    // 300.
    switch (rDirectory.eType) {
    case SizeType::Fixed:
        return std::abs(rDirectory.nSize - nSize);
    case SizeType::Scalable:
        if (nSize < rDirectory.nMinSize)
            return rDirectory.nMinSize - nSize;
        return nSize > rDirectory.nMaxSize ? nSize - rDirectory.nMaxSize : 0;
    case SizeType::Threshold:
        break;
    }
    // Size 48 with threshold 2 accepts 46 to 50 at distance 0, while 44 and 52 are both 2 away.
    int nLow = rDirectory.nSize - rDirectory.nThreshold;
    int nHigh = rDirectory.nSize + rDirectory.nThreshold;
    if (nSize < nLow)
        return nLow - nSize;
    return nSize > nHigh ? nSize - nHigh : 0;
}

std::vector<std::uint32_t> IconTheme::byDistance(
    std::vector<std::uint32_t> aDirectories, int nSize) const
{
    // Unusable folders go first, since their limits were never filled in. This pass also loads the
    // sizes of every candidate, so the comparisons below only read stored values.
    aDirectories.erase(std::remove_if(aDirectories.begin(), aDirectories.end(),
                           [&](std::uint32_t nDir) { return !sizesOf(nDir).bUsable; }),
        aDirectories.end());
    std::sort(
        aDirectories.begin(), aDirectories.end(), [&](std::uint32_t nFirst, std::uint32_t nSecond) {
            const int nFirstDistance = distance(sizesOf(nFirst), nSize);
            const int nSecondDistance = distance(sizesOf(nSecond), nSize);
            // Breaking ties by position makes the order complete, so std::sort gives the same
            // result each time without having to be stable.
            return nFirstDistance != nSecondDistance ? nFirstDistance < nSecondDistance
                                                     : nFirst < nSecond;
        });
    return aDirectories;
}

bool IconTheme::holds(const Root& rRoot, std::uint32_t nDirectory, const std::string& rIcon,
    const std::vector<std::uint32_t>& rCached) const
{
    // The cache's answer is taken as it is, without looking at the disk. rCached must be the list
    // that find collected for this same root.
    if (rRoot.pCache)
        return std::find(rCached.begin(), rCached.end(), nDirectory) != rCached.end();
    const std::string& rName = m_aDirectories[nDirectory].aName;
    // The lookup among the top names is in memory and spares a stat call for size folders this
    // root lacks.
    return rRoot.aPresent.find(std::string_view(rName).substr(0, rName.find('/')))
        != rRoot.aPresent.end()
        && isIconFile(joinPath(joinPath(rRoot.aFolder, rName), rIcon + ".png"));
}

std::string IconTheme::find(const std::string& rIcon, int nSize) const
{
    // An icon name is a file name without its suffix: nothing outside the theme's folders.
    if (rIcon.empty() || rIcon.find('/') != std::string::npos)
        return std::string();
    // One list per root, at the same position as in m_aRoots, so that holds can tell which root
    // has the icon in which folder.
    std::vector<std::vector<std::uint32_t>> aCached(m_aRoots.size());
    std::vector<std::uint32_t> aCandidates;
    for (std::size_t nRoot = 0; nRoot < m_aRoots.size(); ++nRoot)
        if (const Root& rRoot = m_aRoots[nRoot]; rRoot.pCache)
            for (std::uint16_t nCached : rRoot.pCache->findPng(rIcon))
                if (nCached < rRoot.aCacheDirectories.size()
                    && rRoot.aCacheDirectories[nCached] != NOT_LISTED) {
                    aCached[nRoot].push_back(rRoot.aCacheDirectories[nCached]);
                    aCandidates.push_back(rRoot.aCacheDirectories[nCached]);
                }
    // Without a cache for every base folder, any folder may hold the icon.
    if (!m_bAllCached) {
        // The folders gathered from caches are replaced, not added to, because the full range
        // includes them. aCached is still needed for the roots that have a cache.
        aCandidates.resize(m_aDirectories.size());
        std::iota(aCandidates.begin(), aCandidates.end(), 0);
    }
    // Two roots may name the same folder, and unique drops only neighbours, so the sort must come
    // first: 5, 2, 5 becomes 2, 5.
    std::sort(aCandidates.begin(), aCandidates.end());
    aCandidates.erase(std::unique(aCandidates.begin(), aCandidates.end()), aCandidates.end());
    // The first folder of the smallest distance that holds the icon wins, and within one folder
    // the first base folder: the user's own icons before the system's.
    for (std::uint32_t nDir : byDistance(std::move(aCandidates), nSize))
        for (std::size_t nRoot = 0; nRoot < m_aRoots.size(); ++nRoot)
            if (holds(m_aRoots[nRoot], nDir, rIcon, aCached[nRoot]))
                return joinPath(
                    joinPath(m_aRoots[nRoot].aFolder, m_aDirectories[nDir].aName), rIcon + ".png");
    return std::string();
}

} // namespace com::kel::vona::hierarchy

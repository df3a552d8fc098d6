// One icon theme: its index, its size folders and the icons found in them.
#include "IconTheme.hpp"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>

#include "BoundedReader.hpp"
#include "KeyFile.hpp"

namespace com::kel::vona::hierarchy {

namespace {

// An index longer than this counts as absent, because a cut one could lose folders.
constexpr std::size_t INDEX_LIMIT = 1024 * 1024;

// Splits at commas, dropping empty items and those that start with a slash or contain "..", so
// that folder names cannot lead out of the theme: "48x48/apps,,../x" gives only "48x48/apps".
std::vector<std::string> splitList(const std::string& rList)
{
    std::vector<std::string> aItems;
    std::size_t nStart = 0;
    while (nStart <= rList.size()) {
        std::size_t nEnd = rList.find(',', nStart);
        if (nEnd == std::string::npos)
            nEnd = rList.size();
        std::string aItem = rList.substr(nStart, nEnd - nStart);
        if (!aItem.empty() && aItem.find('/') != 0 && aItem.find("..") == std::string::npos)
            aItems.push_back(aItem);
        nStart = nEnd + 1;
    }
    return aItems;
}

// The default stands in for a missing or empty value only; text that is no number gives 0 through
// atoi.
int number(const KeyFile& rFile, const std::string& rGroup, const char* pKey, int nDefault)
{
    std::optional<std::string> aValue = rFile.getValue(rGroup, pKey);
    return aValue && !aValue->empty() ? std::atoi(aValue->c_str()) : nDefault;
}

bool endsWithPng(std::string_view aName)
{
    // The length test refuses a file named just ".png", which would give an icon without a name.
    return aName.size() > 4 && aName.compare(aName.size() - 4, 4, ".png") == 0;
}

// Themes link many icons to others; a dangling link is no icon.
bool isUsableFile(int nFolder, const struct dirent* pEntry)
{
    if (pEntry->d_type == DT_REG)
        return true;
    // Some file systems report no type, so those entries are checked like links. Flag 0 makes
    // fstatat follow the link, and it fails if the target is gone.
    struct stat aStat { };
    return (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN)
        && ::fstatat(nFolder, pEntry->d_name, &aStat, 0) == 0 && S_ISREG(aStat.st_mode);
}

// The names in a folder, empty when it cannot be read.
std::unordered_set<std::string> namesIn(const std::string& rFolder)
{
    std::unordered_set<std::string> aNames;
    if (DIR* pDir = ::opendir(rFolder.c_str())) {
        while (const struct dirent* pEntry = ::readdir(pDir))
            aNames.insert(pEntry->d_name);
        ::closedir(pDir);
    }
    return aNames;
}

} // namespace

// Gives null when the name is unusable or no base folder has an index for it. The first index
// found describes the theme, but icons are gathered from its folders below every base.
std::unique_ptr<IconTheme> IconTheme::load(
    const std::string& rName, const std::vector<std::string>& rBaseDirectories)
{
    // The name becomes one component of a path, and may come from another theme's Inherits line,
    // so it must not lead elsewhere.
    if (rName.empty() || rName.find('/') != std::string::npos || rName == "." || rName == "..")
        return nullptr;
    std::optional<std::string> aIndex;
    for (const std::string& rBase : rBaseDirectories)
        if ((aIndex = BoundedReader::readWhole(
                 rBase + '/' + rName + "/index.theme", INDEX_LIMIT, BoundedReader::Links::Follow)))
            break;
    if (!aIndex)
        return nullptr;
    KeyFile aFile(*aIndex);
    const std::string aGroup = "Icon Theme";
    std::unique_ptr<IconTheme> pTheme(new IconTheme);
    pTheme->m_aName = rName;
    pTheme->m_aParents = splitList(aFile.getValue(aGroup, "Inherits").value_or(""));
    for (const std::string& rDir : splitList(aFile.getValue(aGroup, "Directories").value_or(""))) {
        // Icons for other scales would look wrong at the sizes asked for here.
        if (number(aFile, rDir, "Scale", 1) != 1)
            continue;
        Directory aDir;
        aDir.aName = rDir;
        // A missing or unreadable size ends up as 0 and drops the folder, since no distance could
        // be worked out for it.
        aDir.nSize = number(aFile, rDir, "Size", 0);
        if (aDir.nSize <= 0)
            continue;
        // Without limits of its own, a Scalable folder fits its nominal size only.
        aDir.nMinSize = number(aFile, rDir, "MinSize", aDir.nSize);
        aDir.nMaxSize = number(aFile, rDir, "MaxSize", aDir.nSize);
        aDir.nThreshold = number(aFile, rDir, "Threshold", 2);
        // A missing or unknown type is treated as Threshold.
        std::string aType = aFile.getValue(rDir, "Type").value_or("Threshold");
        aDir.eType = aType == "Fixed" ? SizeType::Fixed
            : aType == "Scalable"     ? SizeType::Scalable
                                      : SizeType::Threshold;
        pTheme->m_aDirectories.push_back(aDir);
    }
    // One root for each base folder, even where the theme is not installed, in the order of
    // precedence.
    pTheme->m_aRoots.reserve(rBaseDirectories.size());
    for (const std::string& rBase : rBaseDirectories)
        pTheme->m_aRoots.push_back(rBase + '/' + rName);
    pTheme->scan();
    return pTheme;
}

void IconTheme::scan()
{
    // Index files list far more folders than a theme installs below each base folder (hicolor
    // names hundreds): a folder whose first component is not there is not opened.
    std::vector<std::unordered_set<std::string>> aTopLevels;
    for (const std::string& rRoot : m_aRoots)
        aTopLevels.push_back(namesIn(rRoot));
    // Index folders outside, roots inside: find() settles ties by this order, so the loops must
    // not be swapped. The locations store positions in both vectors, which therefore must stay
    // unchanged after the scan.
    for (std::uint32_t nDir = 0; nDir < m_aDirectories.size(); ++nDir) {
        const std::string& rName = m_aDirectories[nDir].aName;
        // "48x48/apps" gives "48x48"; a name without a slash is taken whole.
        const std::string aTop = rName.substr(0, rName.find('/'));
        for (std::uint32_t nRoot = 0; nRoot < m_aRoots.size(); ++nRoot)
            if (aTopLevels[nRoot].count(aTop) != 0)
                scanFolder(nDir, nRoot);
    }
}

void IconTheme::scanFolder(std::uint32_t nDirectory, std::uint32_t nRoot)
{
    const std::string aFolder = m_aRoots[nRoot] + '/' + m_aDirectories[nDirectory].aName;
    DIR* pDir = ::opendir(aFolder.c_str());
    if (!pDir)
        return;
    while (const struct dirent* pEntry = ::readdir(pDir)) {
        const std::string_view aFile = pEntry->d_name;
        // The name is tested first, which spares a stat for links that are not PNG files. The key
        // is a copy because the entry's buffer may be reused by the next readdir.
        if (endsWithPng(aFile) && isUsableFile(::dirfd(pDir), pEntry))
            m_aIcons[std::string(aFile.substr(0, aFile.size() - 4))].push_back(
                Location { nDirectory, nRoot });
    }
    ::closedir(pDir);
}

// How far the wanted size lies outside what the folder serves, 0 when it fits. A Scalable folder
// from 16 to 256 is 44 away from 300; a Fixed one of 48 is 16 away from 64.
int IconTheme::distance(const Directory& rDirectory, int nSize)
{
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
    // Size 48 with threshold 2 serves 46 to 50, so 40 is 6 away and 64 is 14 away.
    int nLow = rDirectory.nSize - rDirectory.nThreshold;
    int nHigh = rDirectory.nSize + rDirectory.nThreshold;
    if (nSize < nLow)
        return nLow - nSize;
    return nSize > nHigh ? nSize - nHigh : 0;
}

std::string IconTheme::find(const std::string& rIcon, int nSize) const
{
    auto aFound = m_aIcons.find(rIcon);
    if (aFound == m_aIcons.end())
        return std::string();
    // The locations are in the order of the index's folders and, within one, of the base folders:
    // the first of the smallest distance wins, as the first fitting folder would.
    const Location* pBest = nullptr;
    int nBest = INT_MAX;
    for (const Location& rLocation : aFound->second) {
        int nDistance = distance(m_aDirectories[rLocation.nDirectory], nSize);
        // Strictly less, so that an equal distance later in the list does not displace an earlier
        // location.
        if (nDistance < nBest) {
            nBest = nDistance;
            pBest = &rLocation;
        }
    }
    if (!pBest)
        return std::string();
    // Rebuilt from the positions noted during the scan; the disk is not consulted again, so a file
    // removed since then is still named.
    return m_aRoots[pBest->nRoot] + '/' + m_aDirectories[pBest->nDirectory].aName + '/' + rIcon
        + ".png";
}

} // namespace com::kel::vona::hierarchy

#include "IconTheme.hpp"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "BoundedReader.hpp"
#include "KeyFile.hpp"

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::size_t INDEX_LIMIT = 1024 * 1024;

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

int number(const KeyFile& rFile, const std::string& rGroup, const char* pKey, int nDefault)
{
    std::optional<std::string> aValue = rFile.getValue(rGroup, pKey);
    return aValue && !aValue->empty() ? std::atoi(aValue->c_str()) : nDefault;
}

bool endsWithPng(const std::string& rName)
{
    return rName.size() > 4 && rName.compare(rName.size() - 4, 4, ".png") == 0;
}

// Themes link many icons to others; a dangling link is no icon.
bool isUsableFile(const struct dirent* pEntry, const std::string& rPath)
{
    if (pEntry->d_type == DT_REG)
        return true;
    struct stat aStat { };
    return (pEntry->d_type == DT_LNK || pEntry->d_type == DT_UNKNOWN)
        && ::stat(rPath.c_str(), &aStat) == 0 && S_ISREG(aStat.st_mode);
}

} // namespace

std::unique_ptr<IconTheme> IconTheme::load(
    const std::string& rName, const std::vector<std::string>& rBaseDirectories)
{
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
        aDir.nSize = number(aFile, rDir, "Size", 0);
        if (aDir.nSize <= 0)
            continue;
        aDir.nMinSize = number(aFile, rDir, "MinSize", aDir.nSize);
        aDir.nMaxSize = number(aFile, rDir, "MaxSize", aDir.nSize);
        aDir.nThreshold = number(aFile, rDir, "Threshold", 2);
        std::string aType = aFile.getValue(rDir, "Type").value_or("Threshold");
        aDir.eType = aType == "Fixed" ? SizeType::Fixed
            : aType == "Scalable"     ? SizeType::Scalable
                                      : SizeType::Threshold;
        pTheme->m_aDirectories.push_back(aDir);
    }
    std::vector<std::string> aRoots;
    aRoots.reserve(rBaseDirectories.size());
    for (const std::string& rBase : rBaseDirectories)
        aRoots.push_back(rBase + '/' + rName);
    pTheme->scan(aRoots);
    return pTheme;
}

void IconTheme::scan(const std::vector<std::string>& rThemeRoots)
{
    for (std::size_t nDir = 0; nDir < m_aDirectories.size(); ++nDir) {
        for (const std::string& rRoot : rThemeRoots) {
            std::string aFolder = rRoot + '/' + m_aDirectories[nDir].aName;
            DIR* pDir = ::opendir(aFolder.c_str());
            if (!pDir)
                continue;
            while (const struct dirent* pEntry = ::readdir(pDir)) {
                std::string aFile = pEntry->d_name;
                if (!endsWithPng(aFile))
                    continue;
                std::string aPath = aFolder + '/' + aFile;
                if (!isUsableFile(pEntry, aPath))
                    continue;
                std::string aIcon = aFile.substr(0, aFile.size() - 4);
                m_aIcons[aIcon].push_back(Location { nDir, std::move(aPath) });
            }
            ::closedir(pDir);
        }
    }
}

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
        if (nDistance < nBest) {
            nBest = nDistance;
            pBest = &rLocation;
        }
    }
    return pBest ? pBest->aPath : std::string();
}

} // namespace com::kel::vona::hierarchy

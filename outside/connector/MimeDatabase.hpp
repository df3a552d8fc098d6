#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include <vona/Types.hpp>

#include "MimeCache.hpp"
#include "MimeGlobs.hpp"
#include "SuffixMemo.hpp"

namespace com::kel::vona::hierarchy {

// What the shared MIME-info database says about a file: its type, from the name and the kind of
// file alone (contents are never read, so that listing a large folder stays cheap), and the icon
// names of a type. A folder's patterns are looked up in its mime.cache while that is current,
// read from its globs2 otherwise. Safe to use from many threads.
class MimeDatabase {
public:
    // The database folders ($XDG_DATA_HOME/mime, then each of $XDG_DATA_DIRS), most important
    // first.
    static std::vector<std::string> standardDirectories();

    explicit MimeDatabase(const std::vector<std::string>& rDirectories);

    // A type: its name and that name as a framework text.
    using Type = TextMap<String>::value_type;

    // The type of the file called aName whose lstat record is pStat (null when it has none);
    // it lives as long as this object.
    const Type& typeOf(std::string_view aName, const struct stat* pStat) const;
    // One of the types given by the kind of file ("inode/directory", ...) or for no match.
    const Type& fixedType(std::string_view aName) const;

    // Icon names for a type, most specific first; the database's icon lists are read at the
    // first call.
    std::vector<std::string> iconNames(const std::string& rType) const;

private:
    using IconMap = std::unordered_map<std::string, std::string>;
    // A folder answered by its cache, with the types more important folders hid.
    struct CachedFolder {
        std::unique_ptr<MimeCache> pCache;
        TextSet aHidden;
        std::size_t nRank;
    };
    // The icon lists of one folder: from its cache, or read from its icons and generic-icons.
    struct FolderIcons {
        const MimeCache* pCache = nullptr;
        IconMap aIcons;
        IconMap aGenericIcons;
    };

    const Type* match(std::string_view aName) const;
    // The longest "*suffix" match of the name (aLower: in lower case) over all folders.
    SuffixMatch suffixMatch(std::string_view aName, std::string_view aLower) const;
    SuffixMatch walkSuffixes(std::string_view aName, std::string_view aLower) const;
    // The type of that name; aName lies in storage that lives as long as this object (the
    // patterns' texts or a cache's mapping), so its address stands for it.
    const Type& typeNamed(std::string_view aName) const;
    void readIcons() const;
    static void addIcons(const std::string& rContent, IconMap& rMap);
    // The icon name the most important folder that names one gives the type, or empty.
    std::string iconOf(const std::string& rType, MimeCache::IconList eList) const;

    const std::vector<std::string> m_aDirectories;
    MimeGlobs m_aGlobs;
    std::vector<CachedFolder> m_aCached;
    TextMap<String> m_aFixed;
    // The types named so far, made on first need: most of the database's are never asked for.
    mutable std::mutex m_aTypesMutex;
    mutable TextMap<String> m_aTypes;
    // The same by the address of the name that was looked for, read without the lock: every
    // file of a listing asks for its type. A slot, once filled, never changes; when all are
    // taken, the lock is taken.
    struct TypeSlot {
        std::atomic<const char*> pName { nullptr };
        std::atomic<const Type*> pType { nullptr };
    };
    static constexpr std::size_t TYPE_SLOTS = 512;
    mutable std::unique_ptr<TypeSlot[]> m_pTypeSlots { new TypeSlot[TYPE_SLOTS] };
    mutable SuffixMemo m_aSuffixMemo;
    mutable std::once_flag m_aIconsRead;
    // By folder, most important first.
    mutable std::vector<FolderIcons> m_aIcons;
};

} // namespace com::kel::vona::hierarchy

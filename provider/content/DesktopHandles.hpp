#pragma once

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

// The fixed handles of the provider's property names.
inline constexpr Int32 nTitle = 1;
inline constexpr Int32 nFilename = 2;
inline constexpr Int32 nTargetURL = 3;
inline constexpr Int32 nIsFolder = 4;
inline constexpr Int32 nIsDocument = 5;
inline constexpr Int32 nDateCreated = 6;
inline constexpr Int32 nDateModified = 7;
inline constexpr Int32 nHasDocuments = 8;
inline constexpr Int32 nHasFolders = 9;
inline constexpr Int32 nIsReadonly = 10;
inline constexpr Int32 nIsHidden = 11;
inline constexpr Int32 nLargeIcon = 12;
inline constexpr Int32 nSmallIcon = 13;
// The next fixed handle: the byte size of every content (none for a folder).
inline constexpr Int32 nSize = 14;

// The fixed handles of the provider's command names; no command has the handle 5.
inline constexpr Int32 nCmdOpen = 1;
inline constexpr Int32 nCmdClose = 2;
inline constexpr Int32 nCmdRename = 3;
inline constexpr Int32 nCmdDelete = 4;
inline constexpr Int32 nCmdInsert = 6;
inline constexpr Int32 nCmdUpdate = 7;
inline constexpr Int32 nCmdSynchronize = 8;
inline constexpr Int32 nCmdTransfer = 9;
inline constexpr Int32 nCmdSearch = 10;
inline constexpr Int32 nCmdUndelete = 11;

} // namespace com::kel::vona::hierarchy

#pragma once

#include "Session.hpp"

namespace vdesk {

inline constexpr vona::Int32 NEW_FILE = 0;
inline constexpr vona::Int32 NEW_FOLDER = 1;

// Creates the target through its folder: a new content of the kind, its
// "filename" set to the target's name, then "insert" with the argument (the
// data of a file). Returns the insert task's status.
vona::ucb::ContentTaskStatus createThroughFolder(
    Session& rSession, const Target& rTarget, vona::Int32 nKind, const vona::Any& rData);

} // namespace vdesk

#pragma once

namespace com::kel::vona::test {

// Turns on the kernel's protection of sticky folders (fs.protected_symlinks: a link in a sticky
// world-writable folder is followed only by its owner or the folder's), as most systems have
// it, and says whether it is on. It is left on: turning it off again at the end of one test
// would pull it from under another that runs beside it.
bool protectSymlinks();

} // namespace com::kel::vona::test

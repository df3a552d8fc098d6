#pragma once

#include <vona/Types.hpp>

namespace com::kel::vona {

// The name of the user this process runs as: the login name from USER or
// LOGNAME when it is an account of the effective uid, else the name of the
// effective uid's account. False (and rName untouched) when the effective uid
// has no account.
bool getUserName(String& rName);

} // namespace com::kel::vona

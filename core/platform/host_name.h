#pragma once
// The name of this computer, as UTF-8, for records of what it did: the
// POSIX host name; on Windows the DNS host name of the computer. Empty when
// the system does not say.
#include <string>

namespace zaz {

std::string HostName();

}  // namespace zaz

#pragma once
// Names made on this computer for records: random IDs that no other station
// makes (so a record written twice is known as the same one), and who is
// logged in.
#include <string>

namespace zaz {

// A random UUID (version 4) from the system's random source, in its usual
// text form; empty when the source fails.
std::string RandomUuid();

// The name of the user this process runs for; empty when unknown.
std::string LoginName();

}  // namespace zaz

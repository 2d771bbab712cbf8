#include "core/platform/process_start.h"

namespace zaz {

// Windows has no SIGXFSZ, and a handle that a program opens never takes the
// place of a closed standard handle.
void MakeFileWritesFailSafe() {}

}  // namespace zaz

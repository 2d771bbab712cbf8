#pragma once
// The simulated devices keep their memory between runs, as real ones do: at
// the end of a run their cells and references are written back into the
// bench file they came from (the built-in bench keeps its own file in the
// user's state folder).
#include <string>

#include "backends/sim/sim_ftdi.h"

namespace zaz {

// "$XDG_STATE_HOME/zazodur/bench.ini", else "~/.local/state/zazodur/bench.ini";
// empty when neither variable is set.
std::string DefaultBenchStateFile();

// Writes every cell and reference that differs from what `path` describes
// into it, as keys of its [deviceN] sections, keeping its comments and other
// keys; replaces the file atomically (a missing file is created with its
// folder). Nothing changed: the file is not touched. On failure the file
// stays as it was and `warning` says why.
bool KeepBenchMemory(SimFtdi& bench, const std::string& path, std::string& warning);

}  // namespace zaz

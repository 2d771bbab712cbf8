#pragma once
// The simulated devices keep their memory between runs, as real ones do: at
// the end of a run their cells and references are written back into the
// bench file they came from (the built-in bench keeps its own file in the
// user's state folder).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/files/file_lock.h"

namespace zaz {

// "$XDG_STATE_HOME/zazodur/bench.ini", else "~/.local/state/zazodur/bench.ini";
// empty when neither variable is set. On Windows
// "%LOCALAPPDATA%\zazodur\bench.ini". UTF-8.
std::string DefaultBenchStateFile();

// The cells, references, firmware version and bootloader state of a bench's
// devices, by adapter position.
struct DeviceMemory {
    std::array<std::uint8_t, 256> cells{};
    std::array<std::uint16_t, 3> references{};
    std::uint8_t firmware = 0;
    bool inBootloader = false;
};
struct BenchMemory {
    std::vector<std::optional<DeviceMemory>> devices;
};
BenchMemory BenchMemoryOf(SimFtdi& bench);

// How a run waits for the lock on a bench file: at most `bound` (wall
// clock); after about a second `say` gets one line that another run holds
// the bench; `stopSignal` (may be empty) ends the wait with a signal.
LockWait BenchLockWait(const std::string& path, std::chrono::milliseconds bound,
                       std::function<void(const std::string&)> say,
                       std::function<int()> stopSignal);

// Reads the bench file at the start of a run (LoadBenchFile). On Windows a
// file being replaced is missing for a moment, so the read waits for the
// lock that a write-back holds (as `wait` bounds it; after that the read goes
// ahead); POSIX replaces by rename, which a reader never sees half done.
bool LoadBenchFileInTurn(const std::string& path, BenchConfig& bench, std::string& error,
                         const LockWait& wait = {});

// Writes the cells, references, firmware version and bootloader state that
// this run changed (those that differ from `atStart`, taken when the bench
// was made) into `path`, as keys of its [deviceN] sections, keeping its
// comments and other keys. Runs at the same
// time lose nothing: the write-back holds a lock on a file beside `path`
// (".NAME.lock"), reads the file anew under it and changes only this run's
// cells; the counters of calibrations (cell 254) and updates (cell 255) add
// this run's counted events to the file's value instead. The file is
// replaced atomically (a missing one is created with its folder), and never
// made larger than a bench file may be. Nothing changed: the file is not
// touched. On failure (the lock not taken within `wait`'s bound, or a signal
// that ended the wait, given in `stoppedBy`) the file stays as it was and
// `error` says why.
bool KeepBenchMemory(SimFtdi& bench, const BenchMemory& atStart, const std::string& path,
                     std::string& error, const LockWait& wait = {}, int* stoppedBy = nullptr);

}  // namespace zaz

#pragma once
// Chooses the adapter library a front end works with, from its options:
// the real adapters (libftdi on Linux, the D2XX library on Windows) by
// default, the simulated bench with --simulate[=FILE], and the wire trace
// around either with --trace FILE.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/files/file_lock.h"
#include "core/link/ftdi_api.h"
#include "core/text/help_rows.h"

namespace zaz {

struct BackendOptions {
    bool simulate = false;
    std::string benchFile;  // empty: the built-in default bench
    std::string traceFile;  // empty: no trace
    // The other files the run reads or writes (besides the bench file): the
    // trace must be none of them.
    std::vector<std::string> runFiles;
    // The wait for the lock on the bench file (at the write-back; on Windows
    // also at the start): its bound, and where the line that another run
    // holds the bench goes.
    std::chrono::milliseconds benchLockBound = LockWaitBoundFromEnvironment();
    std::function<void(const std::string&)> sayWhileWaiting;
};

class SimFtdi;
class TraceFtdi;
struct BenchMemory;

struct Backend {
    std::unique_ptr<FtdiApi> api;  // the one the link layer talks to
    std::string error;             // why no backend could be made (api is then null)
    // Set when the bench file could not be read or is invalid, or the trace
    // file could not be created.
    bool badFile = false;
    SimFtdi* sim = nullptr;       // the simulated bench inside `api`, if simulating
    std::string benchMemoryFile;  // where the bench's devices keep their memory
    std::shared_ptr<const BenchMemory> benchAtStart;  // the memory as the run found it
    TraceFtdi* trace = nullptr;                       // the trace around it, if tracing
    std::string traceFile;
    // From BackendOptions; a front end sets its stopSignal before FinishBackend.
    LockWait benchLockWait;
};

// Ends a run: the cells that the run changed on the simulated devices go
// back into the bench file, and the trace is completed. A write-back that
// failed or a trace that could not be written to its end gives false and
// `error` (a line each); a signal that ended the wait for the bench's lock
// is given in `stoppedBy`.
bool FinishBackend(Backend& backend, std::string& warning, std::string& error,
                   int* stoppedBy = nullptr);

// The simulated bench runs on `clock` (virtual time on the command line and
// in tests, real time in the window); the trace stamps its lines from it.
// Without a bench file the built-in bench starts from the memory it kept in
// DefaultBenchStateFile(), if that exists. A trace file that TraceTargetRefusal
// refuses is neither opened nor emptied.
Backend MakeBackend(const BackendOptions& options, Clock& clock);

// Whether two paths name the same file, also when one does not exist yet.
bool SameFile(const std::string& a, const std::string& b);

// Why `traceFile` cannot take the trace of a run whose bench file is
// `benchFile` ("" when not simulating) and whose other files are
// `runFiles`: it is one of them (opening the trace empties it), or it has
// more than one hard link (emptying it would empty the others). "" when it
// can; checked before the trace is opened.
std::string TraceTargetRefusal(const std::string& traceFile, const std::string& benchFile,
                               const std::vector<std::string>& runFiles);

// Parses one option of argv (--simulate, --simulate=FILE, --trace FILE,
// --trace=FILE). Returns how many arguments it consumed (0: not a backend
// option); sets `error` on a missing value.
int ParseBackendOption(int argc, char** argv, int index, BackendOptions& options,
                       std::string& error);

// The --help rows of those options, for every program that takes them.
inline constexpr HelpRow kSimulateHelpRow = {
    "--simulate", N_("der eingebaute simulierte Prüfplatz statt echter Adapter")};
inline constexpr HelpRow kSimulateFileHelpRow = {
    "--simulate=BENCH", N_("der simulierte Prüfplatz aus der Prüfplatzdatei BENCH")};
inline constexpr HelpRow kTraceHelpRow = {
    "--trace FILE", N_("jeden Aufruf der Adapterbibliothek in die Datei FILE schreiben")};

}  // namespace zaz

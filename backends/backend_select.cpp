/*
 * Builds the adapter backend from parsed options: a simulated bench, or the real adapter library
 * chosen at build time, optionally wrapped in a trace that writes every call to a file.
 * MakeBackend reports refusals through the Backend's error and badFile fields and leaves api null
 * then. FinishBackend ends the run: it hands the bench memory and its start snapshot to
 * KeepBenchMemory, then finishes the trace. ParseBackendOption reads these options from argv one
 * entry at a time.
 */
#include "backends/backend_select.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "backends/sim/bench_config.h"
#include "backends/sim/bench_keep.h"
#include "backends/sim/sim_ftdi.h"
#include "backends/trace/trace_ftdi.h"
#include "core/platform/utf8_path.h"
#include "core/text/translate.h"
#ifdef ZAZODUR_HAVE_LIBFTDI
#include "backends/libftdi/libftdi_api.h"
#endif
#ifdef ZAZODUR_HAVE_D2XX
#include "backends/d2xx/d2xx_api.h"
#endif

namespace zaz {

namespace {

// An explicit --simulate=FILE must load. Without one, the default state file is loaded only if it
// exists. The lock wait is built before loading, so the load and the later write-back share it. A
// failed load sets badFile and returns null.
std::unique_ptr<FtdiApi> MakeSimulated(const BackendOptions& options, Clock& clock,
                                       Backend& backend) {
    BenchConfig bench = DefaultBench();
    backend.benchMemoryFile =
        options.benchFile.empty() ? DefaultBenchStateFile() : options.benchFile;
    std::error_code missing;
    // The error_code keeps exists from throwing; an error reads as missing, so the default bench
    // is used.
    const bool kept = options.benchFile.empty() && !backend.benchMemoryFile.empty() &&
                      std::filesystem::exists(PathFromUtf8(backend.benchMemoryFile), missing);
    backend.benchLockWait =
        BenchLockWait(backend.benchMemoryFile, options.benchLockBound, options.sayWhileWaiting, {});
    if ((!options.benchFile.empty() || kept) &&
        !LoadBenchFileInTurn(backend.benchMemoryFile, bench, backend.error,
                             backend.benchLockWait)) {
        backend.badFile = true;
        return nullptr;
    }
    auto sim = std::make_unique<SimFtdi>(std::move(bench), clock);
    backend.sim = sim.get();
    // Snapshot taken right after construction, so FinishBackend can compare the end state with the
    // start.
    backend.benchAtStart = std::make_shared<const BenchMemory>(BenchMemoryOf(*sim));
    return sim;
}

// D2XX wins when both libraries are built in. With neither, an error is set and null returned, but
// badFile stays false.
std::unique_ptr<FtdiApi> MakeReal([[maybe_unused]] Clock& clock, Backend& backend) {
#if defined(ZAZODUR_HAVE_D2XX)
    (void)backend;
    return std::make_unique<D2xxApi>();
#elif defined(ZAZODUR_HAVE_LIBFTDI)
    (void)backend;
    return std::make_unique<LibFtdiApi>(clock);
#else
    backend.error = Tr("Echte Adapter werden in diesem Build nicht unterstützt.");
    return nullptr;
#endif
}

// "--trace=FILE" gives "FILE"; anything else gives nothing.
bool ValueAfter(std::string_view arg, std::string_view option, std::string& value) {
    if (arg.size() <= option.size() || arg.substr(0, option.size()) != option ||
        arg[option.size()] != '=') {
        return false;
    }
    value = std::string(arg.substr(option.size() + 1));
    return true;
}

}  // namespace

// equivalent fails when either file does not exist yet, as a new trace file does. The weakly
// canonical paths are then compared instead. Any error counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    const std::filesystem::path first = PathFromUtf8(a);
    const std::filesystem::path second = PathFromUtf8(b);
    std::error_code failure;
    if (std::filesystem::equivalent(first, second, failure)) return true;
    const std::filesystem::path firstName = std::filesystem::weakly_canonical(first, failure);
    if (failure) return false;
    return firstName == std::filesystem::weakly_canonical(second, failure) && !failure;
}

Backend MakeBackend(const BackendOptions& options, Clock& clock) {
    Backend backend;
    std::unique_ptr<FtdiApi> api =
        options.simulate ? MakeSimulated(options, clock, backend) : MakeReal(clock, backend);
    if (!api) return backend;
    // The refusal check runs before the trunc open, so a trace aimed at the bench file or a run
    // file is refused before it is emptied.
    if (!options.traceFile.empty()) {
        backend.error =
            TraceTargetRefusal(options.traceFile, backend.benchMemoryFile, options.runFiles);
        if (!backend.error.empty()) {
            backend.badFile = true;
            return backend;
        }
        // Binary: the same bytes on every system, LF line ends included.
        auto out = std::make_unique<std::ofstream>(PathFromUtf8(options.traceFile),
                                                   std::ios::trunc | std::ios::binary);
        if (!*out) {
            backend.error =
                Tr("Die Trace-Datei %s kann nicht geschrieben werden.", options.traceFile);
            backend.badFile = true;
            return backend;
        }
        // TraceFtdi owns the inner api; backend.trace only points into the api that the Backend
        // keeps.
        auto trace = std::make_unique<TraceFtdi>(std::move(api), std::move(out), clock);
        backend.trace = trace.get();
        backend.traceFile = options.traceFile;
        api = std::move(trace);
    }
    backend.api = std::move(api);
    return backend;
}

// Returns an empty string when the trace file may be written.
std::string TraceTargetRefusal(const std::string& traceFile, const std::string& benchFile,
                               const std::vector<std::string>& runFiles) {
    if (!benchFile.empty() && SameFile(traceFile, benchFile)) {
        return Tr("Die Trace-Datei %s ist die Prüfplatzdatei; sie würde sie überschreiben.",
                  traceFile);
    }
    for (const std::string& file : runFiles) {
        if (!file.empty() && SameFile(traceFile, file)) {
            return Tr(
                "Die Trace-Datei %s ist zugleich die Datei %s dieses Aufrufs; sie würde sie "
                "überschreiben.",
                traceFile, file);
        }
    }
    // A folder's own links are no twins: opening it fails with its own line.
    std::error_code missing;
    const std::filesystem::path trace = PathFromUtf8(traceFile);
    // A path that is not a regular file counts as one link. If the query fails, missing is set and
    // there is no refusal.
    const std::uintmax_t links = std::filesystem::is_regular_file(trace, missing)
                                     ? std::filesystem::hard_link_count(trace, missing)
                                     : 1;
    if (!missing && links > 1) {
        return Tr(
            "Die Trace-Datei %s hat %d harte Links; sie würde die Datei unter allen Namen "
            "überschreiben.",
            traceFile, static_cast<std::uint64_t>(links));
    }
    return {};
}

// Returns false if the bench write-back or the trace finish fails. The trace is finished even
// after a bench failure, and both messages are joined by a newline.
bool FinishBackend(Backend& backend, std::string& warning, std::string& error, int* stoppedBy) {
    warning.clear();
    error.clear();
    bool ok = true;
    if (backend.sim && backend.benchAtStart && !backend.benchMemoryFile.empty()) {
        ok = KeepBenchMemory(*backend.sim, *backend.benchAtStart, backend.benchMemoryFile, error,
                             backend.benchLockWait, stoppedBy);
    }
    std::string reason;
    if (backend.trace && !backend.trace->finish(reason)) {
        if (!error.empty()) error += '\n';
        error += Tr("Die Trace-Datei %s kann nicht geschrieben werden.", backend.traceFile) + " " +
                 reason;
        ok = false;
    }
    return ok;
}

// Returns how many argv entries were used: 0 when the entry is not one of these options, 2 for
// "--trace FILE". A missing value still uses 1 entry and sets error, so the caller must check
// error as well as the count.
int ParseBackendOption(int argc, char** argv, int index, BackendOptions& options,
                       std::string& error) {
    if (index < 0 || index >= argc || !argv[index]) return 0;
    const std::string_view arg = argv[index];
    std::string value;
    if (arg == "--simulate") {
        options.simulate = true;
        return 1;
    }
    if (ValueAfter(arg, "--simulate", value)) {
        options.simulate = true;
        options.benchFile = value;
        if (value.empty()) error = Tr("Der Option %s fehlt ihr Wert.", "--simulate=");
        return 1;
    }
    if (ValueAfter(arg, "--trace", value)) {
        options.traceFile = value;
        if (value.empty()) error = Tr("Der Option %s fehlt ihr Wert.", "--trace=");
        return 1;
    }
    if (arg == "--trace") {
        if (index + 1 >= argc || !argv[index + 1] || !*argv[index + 1]) {
            error = Tr("Der Option %s fehlt ihr Wert.", "--trace");
            return 1;
        }
        options.traceFile = argv[index + 1];
        return 2;
    }
    return 0;
}

}  // namespace zaz

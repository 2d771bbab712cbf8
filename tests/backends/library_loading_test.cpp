// libftdi is loaded only when real adapters are searched: the simulated
// bench never loads it, and choosing the real backend does not load it yet.
// Each case runs in a child process, so that what another test loaded into
// this one does not count.
#include <gtest/gtest.h>
#ifdef ZAZODUR_HAVE_LIBFTDI
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "backends/backend_select.h"
#include "core/clock.h"
#include "core/link/link.h"
#ifdef ZAZODUR_HAVE_LIBFTDI
#include "backends/libftdi/ftdi_loader.h"
#endif

namespace zaz {
namespace {

#ifdef ZAZODUR_HAVE_LIBFTDI

// Whether the process has mapped a file whose name contains `name`.
bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

bool FtdiInProcess() { return LibFtdiLoaded() || Mapped("libftdi1") || Mapped("libusb-1.0"); }

// Runs `body` in a child process and returns its exit status (-1 when it
// did not exit normally).
int InChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(LibraryLoading, SimulatedBenchNeverLoadsLibftdi) {
    const int status = InChild([] {
        // The built-in bench, without memory kept from another run.
        setenv("XDG_STATE_HOME", "/nonexistent-zazodur-state", 1);
        VirtualClock clock;
        BackendOptions options;
        options.simulate = true;
        Backend backend = MakeBackend(options, clock);
        if (!backend.api) return 2;
        const auto adapters = ListAdapters(*backend.api, kSearchMaxAdapters);
        if (adapters.empty()) return 3;
        const FtHandle handle = OpenAdapter(*backend.api, adapters.front().portId, 2400);
        if (handle == 0) return 4;
        backend.api->close(handle);
        return FtdiInProcess() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "1: libftdi loaded; 2-4: the bench did not work";
}

TEST(LibraryLoading, RealBackendLoadsLibftdiAtTheFirstSearch) {
    const int status = InChild([] {
        SystemClock clock;
        Backend backend = MakeBackend(BackendOptions{}, clock);
        if (!backend.api) return 2;
        if (FtdiInProcess()) return 1;
        ListAdapters(*backend.api, kSearchMaxAdapters);  // whatever this machine has
        return Mapped("libftdi1") ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "1: loaded before the search; 3: not loaded by the search";
}

#endif

}  // namespace
}  // namespace zaz

// zazodur-startbench [RUNS]: cold starts of the window program against its
// two yardsticks, all taken in turns in one run, and the start of
// `zazodur-cli --version`. The programs are looked up beside this one.
//
// The window program runs as `zazodur --simulate --quit-when-shown` and as
// `zazodur --quit-when-shown` (real adapters: on a machine without one, the
// search at start finds none); it ends once its window has been shown, with
// the adapter list filled by then. The yardsticks are Qt Widgets programs
// built with the same flags that end the same way: an empty window, and a
// window with one label (which pays for the font engine as any window
// showing text does). Each figure is a whole process, from fork to exit:
// wall time, CPU time and peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Sample {
    double ms = 0;
    double cpuMs = 0;  // user and system time of the child: what it cost, whatever the load
    double peakMiB = 0;
    bool ok = false;
};

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

Sample Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
        if (std::FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
    Sample sample;
    sample.ms = NowMs() - start;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sample.peakMiB = usage.ru_maxrss / 1024.0;
    sample.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return sample;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    const char* name;
    std::vector<std::string> command;
    std::vector<double> ms{}, cpu{}, mib{};  // one sample a run
    double wall() const { return Median(ms); }
    double cpuTime() const { return Median(cpu); }
    double peak() const { return Median(mib); }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path dir = std::filesystem::absolute(argv[0]).parent_path();
    const auto beside = [&dir](const char* name) { return (dir / name).string(); };

    // Headless, and preferences and the bench's memory in a scratch folder.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char scratch[] = "/tmp/zazodur-startbench-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    setenv("XDG_CONFIG_HOME", scratch, 1);
    setenv("XDG_STATE_HOME", scratch, 1);
    setenv("XDG_RUNTIME_DIR", scratch, 1);

    std::vector<Series> series = {
        {"zazodur --simulate", {beside("zazodur"), "--simulate", "--quit-when-shown"}},
        {"zazodur (no adapter)", {beside("zazodur"), "--quit-when-shown"}},
        {"one-label window", {beside("zazodur-label-window")}},
        {"empty window", {beside("zazodur-empty-window")}},
        {"zazodur-cli --version", {beside("zazodur-cli"), "--version"}},
        {"/bin/true", {"/bin/true"}},
    };
    for (Series& s : series) Run(s.command);  // warm-up: the first start also fills the page cache
    for (int i = 0; i < runs; ++i) {
        for (Series& s : series) {
            const Sample sample = Run(s.command);
            if (!sample.ok) {
                std::fprintf(stderr, "%s failed to start (run %d)\n", s.name, i);
                return 1;
            }
            s.ms.push_back(sample.ms);
            s.cpu.push_back(sample.cpuMs);
            s.mib.push_back(sample.peakMiB);
        }
    }
    std::filesystem::remove_all(scratch);

    std::printf("start-up, medians of %d runs taken in turns (offscreen, whole processes)\n", runs);
    for (const Series& s : series) {
        std::printf("  %-22s %7.1f ms  cpu %6.1f ms  peak %5.1f MiB\n", s.name, s.wall(),
                    s.cpuTime(), s.peak());
    }
    const Series& label = series[2];
    const Series& empty = series[3];
    for (int w = 0; w < 2; ++w) {
        const Series& s = series[static_cast<std::size_t>(w)];
        std::printf("  %s:\n", s.name);
        std::printf("    / one-label window   %5.2f x  cpu %5.2f x  peak %+5.1f MiB\n",
                    s.wall() / label.wall(), s.cpuTime() / label.cpuTime(),
                    s.peak() - label.peak());
        std::printf("    / empty window       %5.2f x  cpu %5.2f x  peak %+5.1f MiB\n",
                    s.wall() / empty.wall(), s.cpuTime() / empty.cpuTime(),
                    s.peak() - empty.peak());
    }
    // The ratios carry no target: a plain Qt program that only builds the
    // same widgets already takes 1.4 to 1.5 x the one-label window.
    std::printf(
        "  (no window target: a bare copy of the window's widget tree, without its logic, is "
        "1.4-1.5 x the one-label window)\n");
    std::printf(
        "  zazodur-cli --version  target < 10 ms; /bin/true is the process start on this "
        "machine\n");
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("  load average           %7.2f\n", load);
    return 0;
}

// zazodur-startbench [RUNS]: cold starts of the window program against an
// empty Qt Widgets window built the same way, taken in turns in one run,
// and the start of `zazodur-cli --version`. The programs are looked up
// beside this one. A window's start is the time from fork to its "shown"
// line; its peak memory is the child's maximum resident set.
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

long long NowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Starts `program` with `arg` (may be null). With `untilShown` the time ends
// at the child's "shown" line, otherwise at its exit.
Sample Run(const std::string& program, const char* arg, bool untilShown) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const long long start = NowUs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(program.c_str(), program.c_str(), arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    const long long ended = NowUs();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample sample;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sample.peakMiB = usage.ru_maxrss / 1024.0;
    sample.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    if (untilShown) {
        const std::size_t at = out.find("shown ");
        if (at == std::string::npos) return {};
        sample.ms = (std::atoll(out.c_str() + at + 6) - start) / 1000.0;
    } else {
        sample.ms = (ended - start) / 1000.0;
    }
    return sample;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> ms, cpu, mib;
    void add(const Sample& s) {
        ms.push_back(s.ms);
        cpu.push_back(s.cpuMs);
        mib.push_back(s.peakMiB);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::filesystem::path dir = std::filesystem::absolute(argv[0]).parent_path();
    const std::string window = (dir / "zazodur-window-start").string();
    const std::string empty = (dir / "zazodur-empty-window").string();
    const std::string cli = (dir / "zazodur-cli").string();

    // Headless, and preferences in a scratch folder instead of the user's.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char scratch[] = "/tmp/zazodur-startbench-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    setenv("XDG_CONFIG_HOME", scratch, 1);
    setenv("XDG_RUNTIME_DIR", scratch, 1);

    Series windowRuns, emptyRuns, cliRuns, trueRuns;
    Run(window, nullptr, true);  // one warm-up each: the first start also fills the page cache
    Run(empty, nullptr, true);
    Run(cli, "--version", false);
    for (int i = 0; i < runs; ++i) {
        const Sample w = Run(window, nullptr, true);
        const Sample e = Run(empty, nullptr, true);
        const Sample c = Run(cli, "--version", false);
        const Sample t = Run("/bin/true", nullptr, false);
        if (!w.ok || !e.ok || !c.ok || !t.ok) {
            std::fprintf(stderr, "a program failed to start (run %d)\n", i);
            return 1;
        }
        windowRuns.add(w);
        emptyRuns.add(e);
        cliRuns.add(c);
        trueRuns.add(t);
    }
    std::filesystem::remove_all(scratch);

    const double w = Median(windowRuns.ms), e = Median(emptyRuns.ms);
    const double wc = Median(windowRuns.cpu), ec = Median(emptyRuns.cpu);
    const double wm = Median(windowRuns.mib), em = Median(emptyRuns.mib);
    std::printf(
        "start-up, medians of %d runs (offscreen); wall until shown or exit, and CPU time\n", runs);
    std::printf("  window shown          %8.1f ms  cpu %6.1f ms  peak %6.1f MiB\n", w, wc, wm);
    std::printf("  empty window shown    %8.1f ms  cpu %6.1f ms  peak %6.1f MiB\n", e, ec, em);
    std::printf("  window / empty        %8.2f x   cpu %6.2f x   (target <= 1.5)\n", w / e,
                wc / ec);
    std::printf("  peak memory over empty %7.1f MiB  (target <= 5)\n", wm - em);
    std::printf("  zazodur-cli --version %8.1f ms  cpu %6.1f ms  (target < 10)\n",
                Median(cliRuns.ms), Median(cliRuns.cpu));
    // What any process costs to start on this machine now, for reading the above.
    std::printf("  /bin/true             %8.1f ms  cpu %6.1f ms  (process start on this machine)\n",
                Median(trueRuns.ms), Median(trueRuns.cpu));
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("  load average          %8.2f\n", load);
    return 0;
}

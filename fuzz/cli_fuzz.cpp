// The command line's arguments through the whole program on the simulated
// bench. The input is the argument list, separated by NUL bytes; the program
// always runs with --simulate, in virtual time, inside a scratch folder that
// holds a bench file and the other sample files of fuzz/corpus/cli_files.
// The harness changes into that folder, so give it absolute corpus paths.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "cli/run_cli.h"
#include "cli/service_args.h"

namespace {

namespace fs = std::filesystem;

fs::path& ScratchFolder() {
    static fs::path folder;
    return folder;
}

void RemoveScratchFolder() {
    std::error_code error;
    if (!ScratchFolder().empty()) fs::remove_all(ScratchFolder(), error);
}

fs::path SampleFolder() { return fs::path(ZAZODUR_SOURCE_DIR) / "fuzz/corpus/cli_files"; }

// Every run starts from the same files: what a command wrote (a settings
// file, a trace, the simulated device's kept memory) goes, and the samples
// come back as they were, because the bench keeps its device in its file.
void ResetScratchFolder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ScratchFolder(), error)) {
        fs::remove_all(entry.path(), error);
    }
    for (const auto& entry : fs::directory_iterator(SampleFolder(), error)) {
        fs::copy_file(entry.path(), ScratchFolder() / entry.path().filename(), error);
    }
}

// Arguments stay inside the scratch folder (no paths), and the bench stays in
// virtual time (no --realtime, which would really sleep).
bool Acceptable(std::string_view arg) {
    return arg.find('/') == std::string_view::npos && !arg.starts_with("--realtime");
}

// monitor reads until interrupted unless --count bounds it; a run of the
// harness needs an end, so monitor only runs with a small count. The
// arguments are read by the program's own parsers, so that a word they take
// as another option's value (`--trace --count=3`) is no count here either.
bool Bounded(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    zaz::cli::CliOptions options;
    std::string error;
    if (!zaz::cli::ParseCliOptions(static_cast<int>(args.size()), argv.data(), options, error)) {
        return true;  // a usage error
    }
    if (options.help || options.version || options.command != "monitor") return true;
    std::vector<std::optional<std::string>> given;
    if (!zaz::cli::ParseCommandOptions(options.args, {"--count"}, given)) return true;
    constexpr int kMostReadings = 99;
    return given[0] && zaz::cli::ParseNumber(*given[0], kMostReadings).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/zazodur-fuzz-cli-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    ResetScratchFolder();
    fs::current_path(ScratchFolder());
    // The built-in bench keeps its device in the state folder: the scratch one.
    setenv("XDG_STATE_HOME", ScratchFolder().c_str(), 1);
    // Confirmation questions must never wait for a person.
    if (!std::freopen("/dev/null", "r", stdin)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args = {"zazodur-cli", "--simulate"};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= input.size() && args.size() < 16;) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view arg = input.substr(start, end - start);
        if (!Acceptable(arg)) return -1;
        args.emplace_back(arg);
        start = end + 1;
    }
    if (!Bounded(args)) return -1;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::ostringstream out, err;
    zaz::cli::RunCli(static_cast<int>(args.size()), argv.data(), out, err);
    ResetScratchFolder();
    return 0;
}

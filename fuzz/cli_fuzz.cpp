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
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_cli.h"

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

bool FewDigits(std::string_view text) {
    return !text.empty() && text.size() <= 2 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// monitor reads until interrupted unless --count bounds it; a run of the
// harness needs an end, so monitor only runs with a small count.
bool Bounded(const std::vector<std::string>& args) {
    bool monitor = false, counted = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        monitor = monitor || arg == "monitor";
        if (arg == "--count" && i + 1 < args.size() && FewDigits(args[i + 1])) counted = true;
        if (arg.starts_with("--count=") && FewDigits(arg.substr(8))) counted = true;
    }
    return !monitor || counted;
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

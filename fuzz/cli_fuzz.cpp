// The command line's arguments through the whole program on the simulated
// bench. The input is the argument list, separated by NUL bytes; the program
// always runs with --simulate, in virtual time, inside a scratch folder that
// holds a bench file and the other sample files of fuzz/corpus/cli_files.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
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

std::set<fs::path>& SampleFiles() {
    static std::set<fs::path> files;
    return files;
}

void RemoveScratchFolder() {
    std::error_code error;
    if (!ScratchFolder().empty()) fs::remove_all(ScratchFolder(), error);
}

// Files that a command wrote (a settings file, a trace) go, the samples stay.
void CleanScratchFolder() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ScratchFolder(), error)) {
        if (!SampleFiles().contains(entry.path().filename())) fs::remove_all(entry.path(), error);
    }
}

// Arguments stay inside the scratch folder (no paths), and the bench stays in
// virtual time (no --realtime, which would really sleep).
bool Acceptable(std::string_view arg) {
    return arg.find('/') == std::string_view::npos && !arg.starts_with("--realtime");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/zazodur-fuzz-cli-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(fs::path(ZAZODUR_SOURCE_DIR) / "fuzz/corpus/cli_files", error)) {
        fs::copy_file(entry.path(), ScratchFolder() / entry.path().filename(), error);
        SampleFiles().insert(entry.path().filename());
    }
    fs::current_path(ScratchFolder());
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
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::ostringstream out, err;
    zaz::cli::RunCli(static_cast<int>(args.size()), argv.data(), out, err);
    CleanScratchFolder();
    return 0;
}

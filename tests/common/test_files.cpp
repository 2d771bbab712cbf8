/*
 * Gives each test process one temporary folder of its own, made during static start-up through
 * kMadeAtStart and removed at exit by the process that made it. When the folder is made, the
 * temporary-folder environment variables are set to it, so later temporary paths and the programs
 * a test starts land inside. The file helpers build UTF-8 paths in that folder and read or write
 * bytes in binary mode.
 */
#include "tests/common/test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "core/platform/utf8_path.h"
#include "core/platform/environment.h"

#ifdef _WIN32
#include <process.h>
#define ZAZ_PROCESS_ID _getpid
#else
#include <unistd.h>
#define ZAZ_PROCESS_ID getpid
#endif

namespace zaz::test {
namespace {

#ifdef _WIN32
constexpr const char* kTemporaryVariables[] = {"TEST_TMPDIR", "TEMP", "TMP"};
#else
constexpr const char* kTemporaryVariables[] = {"TEST_TMPDIR", "TMPDIR"};
#endif

// The parent is read before the variables point at the new folder, so it is the system's temporary
// folder; create_directory gives false when the name exists, so a clash draws a new random name,
// and after 100 clashes the process aborts.
std::filesystem::path MakeFolder() {
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = parent / ("zaz_test_" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) return folder;
    }
    std::abort();
}

// The process that made the folder removes it; a death test's child, which
// runs the same exit handlers, leaves it to its parent.
const int kOwner = ZAZ_PROCESS_ID();

}  // namespace

const std::filesystem::path& OwnTemporaryFolder() {
    // Never destroyed, so that the exit handler still knows the folder.
    static const std::filesystem::path& folder = *[] {
        auto* made = new std::filesystem::path(MakeFolder());
        for (const char* name : kTemporaryVariables) SetEnvironmentValue(name, PathToUtf8(*made));
        // Registered inside the one-time initializer, so the handler is added once however often
        // the folder is asked for.
        std::atexit([] {
            if (ZAZ_PROCESS_ID() != kOwner) return;
            std::error_code ignored;
            std::filesystem::remove_all(OwnTemporaryFolder(), ignored);
        });
        return made;
    }();
    return folder;
}

std::string TempPath(const std::string& name) {
    return PathToUtf8(OwnTemporaryFolder() / PathFromUtf8(name));
}

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    WriteWholeFile(path, bytes);
    return path;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream closes at the end of this statement, so the bytes are written when the
    // call returns; a file that cannot be opened is passed over without an error.
    std::ofstream(PathFromUtf8(path), std::ios::binary) << bytes;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {
// Makes the folder and sets the variables before main and so before any test starts a program.
[[maybe_unused]] const bool kMadeAtStart = !OwnTemporaryFolder().empty();
}  // namespace

}  // namespace zaz::test

#pragma once
// Every test process works in a temporary folder of its own, so that tests
// run side by side (ctest -j) never meet in each other's files, however
// their files are named.
#include <filesystem>
#include <string>

namespace zaz::test {

// This process's own temporary folder: made before the first test, removed
// when the process ends. TMPDIR and TEST_TMPDIR (TEMP and TMP on Windows)
// name it, so std::filesystem::temp_directory_path(), testing::TempDir()
// and the programs a test starts all land inside.
const std::filesystem::path& OwnTemporaryFolder();

// The path of the file `name` (UTF-8) in that folder.
std::string TempPath(const std::string& name);
// Writes `bytes` as they are (no line-end translation) to TempPath(name)
// and gives that path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);
// Writes `bytes` as they are to the file at `path` (UTF-8).
void WriteWholeFile(const std::string& path, const std::string& bytes);
// The bytes of the file at `path` (UTF-8); empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace zaz::test

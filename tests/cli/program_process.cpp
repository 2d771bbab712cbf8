/*
 * Runs the CLI program once with its output and error sent to two new files in the temporary
 * folder. It reads both files back after the child has ended, then removes them.
 */
#include "tests/cli/program_process.h"

#include <filesystem>
#include <random>

#include "core/platform/utf8_path.h"
#include "tests/common/test_files.h"

namespace zaz::cli {

ProgramRun RunProgramProcess(const std::vector<std::string>& args) {
    // A random number in the name keeps runs that happen at the same time from sharing files.
    const std::string stem = "zaz_program_" + std::to_string(std::random_device{}());
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path out = folder / (stem + ".out");
    const std::filesystem::path err = folder / (stem + ".err");
    ProgramRun run;
    {
        ProgramProcess process(args, ProgramOutput::kFile, PathToUtf8(out), PathToUtf8(err));
        run.status = process.wait();
    }
    run.out = zaz::test::ReadWholeFile(PathToUtf8(out));
    run.err = zaz::test::ReadWholeFile(PathToUtf8(err));
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return run;
}

}  // namespace zaz::cli

#include "tests/cli/program_process.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/util/utf8_path.h"

namespace zaz::cli {

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProgramRun RunProgramProcess(const std::vector<std::string>& args) {
    const std::string stem = "zaz_program_" + std::to_string(std::random_device{}());
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path out = folder / (stem + ".out");
    const std::filesystem::path err = folder / (stem + ".err");
    ProgramRun run;
    {
        ProgramProcess process(args, ProgramOutput::kFile, PathToUtf8(out), PathToUtf8(err));
        run.status = process.wait();
    }
    run.out = Slurp(out);
    run.err = Slurp(err);
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return run;
}

}  // namespace zaz::cli

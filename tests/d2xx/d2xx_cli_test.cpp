// zazodur-cli.exe on real adapters (the D2XX backend, through the stand-in
// ftd2xx.dll) against zazodur-cli.exe --simulate on the same bench: output
// and wire trace must agree, timestamps aside. The stand-in runs in real
// time, so each run takes as long as on a bench.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "standin_path.h"
#include "tests/common/cli_run.h"
#include "tests/common/same_as_simulated.h"
#include "core/platform/windows_process.h"

namespace {

namespace fs = std::filesystem;
using zaz::d2xxtest::PathWithStandIn;
using zaz::d2xxtest::ScopedEnvironment;
using zaz::d2xxtest::Wide;

using zaz::test::CliRun;
using zaz::test::ReadOutputFile;
using zaz::test::ReadTrace;

HANDLE Inheritable(const fs::path& file) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with `args`, standard output and error into files, in
// the folder `workDir`; the child gets this process's environment as it is
// now.
int Spawn(std::vector<std::wstring> args, const fs::path& out, const fs::path& err,
          const fs::path& workDir) {
    std::wstring line = zaz::CommandLine(args);
    HANDLE outFile = Inheritable(out);
    HANDLE errFile = Inheritable(err);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process{};
    const BOOL started = zaz::StartProcess(args[0].c_str(), line.data(), workDir.wstring().c_str(),
                                           startup, process);
    CloseHandle(outFile);
    CloseHandle(errFile);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

class D2xxCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("d2xx-cli-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The copy beside the stand-in; the library it finds must be the
        // stand-in, since a real ftd2xx.dll would reach real adapters.
        cli = fs::path(zaz::d2xxtest::ProgramFolder()) / L"zazodur-cli.exe";
        ASSERT_TRUE(fs::exists(cli)) << cli.string();
        HMODULE library =
            LoadLibraryExW(L"ftd2xx.dll", nullptr,
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        ASSERT_NE(library, nullptr);
        const bool standIn = GetProcAddress(library, "zazodur_d2xx_standin_load") != nullptr;
        FreeLibrary(library);
        ASSERT_TRUE(standIn) << "the ftd2xx.dll beside the program is not the stand-in";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path writeBench(const std::string& text) {
        const fs::path file = dir / "bench.ini";
        std::ofstream(file) << text;
        return file;
    }

    // Real adapters through the stand-in, which serves `bench`.
    CliRun runStandIn(const fs::path& bench, const std::string& command) {
        ScopedEnvironment served(L"ZAZODUR_D2XX_BENCH", bench.wstring());
        return run({Wide(command)}, "d2xx");
    }
    CliRun runSimulated(const fs::path& bench, const std::string& command) {
        return run({L"--simulate=" + bench.wstring(), Wide(command)}, "sim");
    }
    // Real adapters with the shipped program, which has no ftd2xx.dll beside
    // it; one lies in its working folder and on PATH, where a planted file
    // would, and must not be loaded.
    CliRun runWithoutLibrary(const std::string& command) {
        ScopedEnvironment path(L"PATH", PathWithStandIn());
        const fs::path planted = zaz::d2xxtest::ProgramFolder();
        return run({Wide(command)}, "nolib",
                   fs::path(zaz::d2xxtest::ProgramsFolder()) / L"zazodur-cli.exe", planted);
    }

    CliRun run(std::vector<std::wstring> args, const std::string& name) {
        return run(std::move(args), name, cli, dir);
    }
    CliRun run(std::vector<std::wstring> args, const std::string& name, const fs::path& program,
               const fs::path& workDir) {
        const fs::path trace = dir / (name + ".trace");
        args.insert(args.begin(), {program.wstring(), L"--lang=de", L"--trace=" + trace.wstring()});
        CliRun result;
        result.status = Spawn(args, dir / (name + ".out"), dir / (name + ".err"), workDir);
        result.out = ReadOutputFile(dir / (name + ".out"));
        result.err = ReadOutputFile(dir / (name + ".err"));
        ReadTrace(trace, result);
        return result;
    }

    fs::path dir;
    fs::path cli;
};

class D2xxCliRows : public D2xxCli,
                    public ::testing::WithParamInterface<zaz::test::SameAsSimulatedRow> {};

TEST_P(D2xxCliRows, SameAsSimulated) {
    const zaz::test::SameAsSimulatedRow& row = GetParam();
    const fs::path bench = writeBench(row.bench);
    zaz::test::ExpectSameAsSimulated(row, runSimulated(bench, row.command),
                                     runStandIn(bench, row.command));
}

INSTANTIATE_TEST_SUITE_P(D2xxStandIn, D2xxCliRows,
                         ::testing::ValuesIn(zaz::test::kSameAsSimulatedRows),
                         zaz::test::SameAsSimulatedRowName);

TEST_F(D2xxCli, LibraryOnlyInTheWorkingFolderOrOnPathIsMissingAndSaysWhatToInstall) {
    const CliRun list = runWithoutLibrary("list");

    EXPECT_EQ(list.status, 4);
    EXPECT_NE(list.out.find("0 Ports gefunden:"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("Die Adapterbibliothek ftd2xx.dll wurde nicht gefunden: bitte den "
                            "D2XX-Treiber des Adapterherstellers installieren."),
              std::string::npos)
        << list.err;
    EXPECT_NE(list.err.find("Kein nutzbarer Adapter gefunden."), std::string::npos) << list.err;
}

}  // namespace

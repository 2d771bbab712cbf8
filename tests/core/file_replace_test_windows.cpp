// What the file code does on Windows, where files are held, locked and
// protected by other means than on POSIX systems.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/bench_keep.h"
#include "core/files/atomic_file.h"
#include "core/files/file_lock.h"
#include "core/files/ini_file.h"
#include "core/platform/utf8_path.h"
#include "core/platform/environment.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named after the test and containing an umlaut, so
// non-ASCII paths are exercised everywhere.
class WindowsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  PathFromUtf8(std::string("zaz_windows_files_ä_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier aborted run left in the folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(folder_)) {
            // Clears attributes such as read-only or hidden that the tests set, before the folder
            // is removed. The loop covers only the folder's top level.
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(folder_);
    }
    // UTF-8 name of a file in the test's folder.
    std::string path(const std::string& name) const {
        return PathToUtf8(folder_ / PathFromUtf8(name));
    }
    static void write(const std::string& file, const std::string& bytes) {
        zaz::test::WriteWholeFile(file, bytes);
    }
    static std::string read(const std::string& file) { return zaz::test::ReadWholeFile(file); }
    // Sorted, so that the comparisons do not depend on the directory's order.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(PathToUtf8(entry.path().filename()));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // Loads the file, sets s/k to "new" and saves; a failure at either stage returns false with
    // the reason in error.
    static bool edit(const std::string& file, std::string& error) {
        IniFile ini;
        if (!ini.load(file, error)) return false;
        ini.set("s", "k", "new");
        return ini.save(file, error);
    }

    fs::path folder_;
};

TEST_F(WindowsFileTest, NamesWithUmlautsSaveAndLoad) {
    write(path("Einstellungen-ä.ini"), "[s]\r\nk=old\r\n");
    std::string error;
    ASSERT_TRUE(edit(path("Einstellungen-ä.ini"), error)) << error;
    // The line endings of the loaded file are kept: CRLF here, and LF in the tests below.
    EXPECT_EQ(read(path("Einstellungen-ä.ini")), "[s]\r\nk=new\r\n");
    // A single name shows that no temporary file was left behind.
    EXPECT_EQ(names(), std::vector<std::string>{"Einstellungen-ä.ini"});
}

TEST_F(WindowsFileTest, AReadOnlyFileIsNotReplaced) {
    write(path("ro.ini"), "[s]\r\nk=old\r\n");
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(path("ro.ini")).c_str(), FILE_ATTRIBUTE_READONLY));
    std::string error;
    EXPECT_FALSE(edit(path("ro.ini"), error));
    // The error names the target and gives the system's reason; the old contents and the folder
    // stay as they were.
    EXPECT_NE(error.find("nach " + path("ro.ini") + " kann nicht geschrieben werden: "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Keine Berechtigung"), std::string::npos) << error;
    EXPECT_EQ(read(path("ro.ini")), "[s]\r\nk=old\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"ro.ini"});
}

TEST_F(WindowsFileTest, AReplaceGivesTheWholeNewFileAndKeepsItsAttributes) {
    write(path("big.bin"), std::string(100000, 'o'));
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(path("big.bin")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    // 3 << 20 is 3,145,728 bytes, much larger than the old 100,000, so a partial write would show.
    const std::string bytes(3 << 20, 'n');
    std::string reason;
    ASSERT_TRUE(ReplaceFileContents(path("big.bin"), bytes, reason)) << reason;
    EXPECT_EQ(read(path("big.bin")), bytes);
    // The hidden attribute set before the replace survives it.
    EXPECT_NE(GetFileAttributesW(PathFromUtf8(path("big.bin")).c_str()) & FILE_ATTRIBUTE_HIDDEN,
              0u);
    // A new file is made whole as well.
    ASSERT_TRUE(ReplaceFileContents(path("neu-ü.bin"), "x", reason)) << reason;
    EXPECT_EQ(read(path("neu-ü.bin")), "x");
    EXPECT_EQ(names(), (std::vector<std::string>{"big.bin", "neu-ü.bin"}));
}

// Gives a file the last write time of an hour ago.
void MakeOld(const std::string& file) {
    const HANDLE handle =
        CreateFileW(PathFromUtf8(file).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // An ASSERT inside a helper returns only from the helper; the calling test continues.
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // FILETIME counts 100 ns ticks, so 3600 × 10,000,000 ticks is one hour.
    ticks.QuadPart -= 3600ULL * 10'000'000ULL;
    const FILETIME old{ticks.LowPart, ticks.HighPart};
    // Sets only the last write time.
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &old));
    CloseHandle(handle);
}

// Of the .zaz temporary files, the one that is an hour old and not held is deleted. The held one
// stays, and so do the files written just now.
TEST_F(WindowsFileTest, LeftoversOfKilledRunsGoButHeldAndYoungOnesStay) {
    write(path("a.ini"), "[s]\nk=old\n");
    write(path(".zazdeadrun1.tmp"), "half");
    write(path(".zazheldnow1.tmp"), "busy");
    write(path(".zazjustnow1.tmp"), "about to be put in place");
    write(path(".zaz-other.tmp"), "not ours");
    MakeOld(path(".zazdeadrun1.tmp"));
    MakeOld(path(".zazheldnow1.tmp"));
    // A living writer holds its file without sharing the right to delete it.
    const HANDLE held = CreateFileW(PathFromUtf8(path(".zazheldnow1.tmp")).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle is opened with GENERIC_WRITE and shares only reading, so a delete attempt is
    // refused while it is open.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    EXPECT_TRUE(edit(path("a.ini"), error)) << error;
    // Closed only after the edit, so the cleaner ran while the file was still held.
    CloseHandle(held);
    // A file of the last minute may be another writer's, closed a moment
    // before it is put in place.
    EXPECT_EQ(names(), (std::vector<std::string>{".zaz-other.tmp", ".zazheldnow1.tmp",
                                                 ".zazjustnow1.tmp", "a.ini"}));
    EXPECT_EQ(read(path(".zazheldnow1.tmp")), "busy");
}

TEST_F(WindowsFileTest, AFileAtTheTemporaryNameIsNeverWritten) {
    write(path("victim"), "precious");
    write(path(".zazplanted.tmp"), "precious too");
    write(path("a.ini"), "[s]\nk=old\n");
    std::vector<std::string> tries = {".zazplanted.tmp", ".zazsecond1.tmp"};
    // Hands out ".zazplanted.tmp" first and then ".zazsecond1.tmp" for every later call, since the
    // last entry is never erased.
    SetTemporaryNameSource([&] {
        const std::string name = tries.front();
        if (tries.size() > 1) tries.erase(tries.begin());
        return name;
    });
    // Held open, so that the leftover cleaner leaves it for this test.
    const HANDLE held = CreateFileW(PathFromUtf8(path(".zazplanted.tmp")).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string error;
    const bool ok = edit(path("a.ini"), error);
    // The handle is closed and the name source reset before the ASSERT, which returns early on
    // failure and would otherwise skip both.
    CloseHandle(held);
    SetTemporaryNameSource({});
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(read(path(".zazplanted.tmp")), "precious too");
    EXPECT_EQ(read(path("a.ini")), "[s]\nk=new\n");
    // ".zazsecond1.tmp" is absent, so the save wrote under the second name and then put that file
    // in place.
    EXPECT_EQ(names(), (std::vector<std::string>{".zazplanted.tmp", "a.ini", "victim"}));
}

TEST_F(WindowsFileTest, APipeADeviceOrAFolderIsRefusedWithoutReading) {
    // A pipe whose writer never writes: reading it would wait for ever.
    const std::string pipe =
        "\\\\.\\pipe\\zaz_windows_files_" + std::to_string(GetCurrentProcessId());
    // The pipe name contains the process ID, so that concurrent test runs do not share one pipe.
    // It is an outbound pipe with a single instance whose writer never writes.
    const HANDLE server = CreateNamedPipeW(PathFromUtf8(pipe).c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {pipe, "ist keine gewöhnliche Datei"},
        {"NUL", "ist keine gewöhnliche Datei"},
        {PathToUtf8(folder_), "ist ein Ordner"},
        {path("fehlt-ö.ini"), "Datei oder Verzeichnis nicht gefunden"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        std::string error;
        EXPECT_FALSE(ini.load(c.file, error)) << c.file;
        EXPECT_NE(error.find(c.file + " kann nicht gelesen werden: " + c.reason), std::string::npos)
            << error;
    }
    CloseHandle(server);
}

// Whether another handle could lock the file now (without waiting).
bool LockableNow(const std::string& file) {
    // Shares reading, writing and deleting, so that only the byte lock, not the open, can fail
    // because of the bench lock. A failed open also counts as not lockable.
    const HANDLE other = CreateFileW(PathFromUtf8(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED range{};
    // Tries an exclusive lock on the first byte without waiting, and releases it at once if it was
    // granted.
    const bool locked =
        LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range);
    if (locked) UnlockFileEx(other, 0, 1, 0, &range);
    CloseHandle(other);
    return locked;
}

TEST_F(WindowsFileTest, TheBenchLockExcludesOthersUntilReleased) {
    const std::string lockFile = path(".bench-ö.ini.lock");
    {
        FileLock lock;
        std::string reason;
        int signal = 0;
        // The default LockWait is used; the signal out-parameter is not checked here.
        ASSERT_EQ(lock.take(lockFile, LockWait{}, reason, signal), LockOutcome::kTaken) << reason;
        EXPECT_FALSE(LockableNow(lockFile));
        // A second lock on the file waits out its bound and gives up.
        FileLock second;
        LockWait brief;
        brief.bound = std::chrono::milliseconds(100);
        // The first lock is still held, so the 100 ms bound runs out.
        EXPECT_EQ(second.take(lockFile, brief, reason, signal), LockOutcome::kTimedOut);
    }
    // Both locks were released when they went out of scope at the closing brace.
    EXPECT_TRUE(LockableNow(lockFile));
}

TEST(WindowsBenchStateFile, LiesInTheLocalApplicationDataFolder) {
    // The old value is saved so the test can put it back afterwards.
    const std::optional<std::string> saved = EnvironmentValue("LOCALAPPDATA");
    ASSERT_TRUE(SetEnvironmentValue("LOCALAPPDATA", "C:\\Users\\Jörg\\AppData\\Local"));
    EXPECT_EQ(DefaultBenchStateFile(), "C:\\Users\\Jörg\\AppData\\Local\\zazodur\\bench.ini");
    // Not absolute: the system's own folder.
    ASSERT_TRUE(SetEnvironmentValue("LOCALAPPDATA", "relative"));
    // A relative LOCALAPPDATA is ignored, and the result is still an absolute path ending in
    // zazodur\bench.ini.
    const std::string known = DefaultBenchStateFile();
    EXPECT_TRUE(PathFromUtf8(known).is_absolute()) << known;
    EXPECT_TRUE(known.ends_with("\\zazodur\\bench.ini")) << known;
    if (saved) SetEnvironmentValue("LOCALAPPDATA", *saved);
}

}  // namespace
}  // namespace zaz

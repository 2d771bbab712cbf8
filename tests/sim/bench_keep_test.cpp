/*
 * Tests the write-back of simulated device memory into the bench file. BenchMemoryOf takes a
 * snapshot when a run starts; KeepBenchMemory then compares the bench with that snapshot and
 * writes only the cells and states that changed. It edits existing key lines in place and adds new
 * keys at the end of their section. Comments, spacing and line ends of the untouched lines stay as
 * they were. Other tests cover the update state, a file left alone, the default state file, two
 * runs that share a file through a lock, the size limit, a lock held by another process, and where
 * the state file goes.
 */
#include "backends/sim/bench_keep.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>

#include <csignal>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "core/clock.h"
#include "core/platform/environment.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named after the process id and the test. Parallel runs and other
// tests then never share files, and the folder is removed both before and after the test.
class BenchKeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("zaz_bench_keep_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }
    static void write(const std::string& file, const std::string& text) {
        zaz::test::WriteWholeFile(file, text);
    }
    static std::string read(const std::string& file) { return zaz::test::ReadWholeFile(file); }
    // A failed load is reported without stopping the test. The test then goes on with whatever the
    // bench holds.
    static BenchConfig load(const std::string& file) {
        BenchConfig bench;
        std::string error;
        EXPECT_TRUE(LoadBenchFile(file, bench, error)) << error;
        return bench;
    }

    fs::path folder_;
    VirtualClock clock_;
};

// On=15 becomes On=99, and a changed line loses its spaces around '='. Cell.0x14 keeps its
// spelling but its value is written in decimal. Keys that had no line, DynTime and cell.200, go
// after the last key of [device1] and before the blank line. Cell 0 of the second device is
// written as Output=129, since 0x81 is 129.
TEST_F(BenchKeepTest, ChangedCellsGoBackIntoTheFileKeepingEverythingElse) {
    const std::string text =
        "# trainer's bench\r\n[adapter1]\r\nbusy = no\r\n\r\n[device1]\r\n; door 4\r\n"
        "On = 15\r\nCell.0x14 = 7\r\nstuck_cells = 9\r\n\r\n[adapter2]\r\n[device2]\r\n";
    write(path("b.ini"), text);
    SimFtdi bench(load(path("b.ini")), clock_);
    const BenchMemory atStart = BenchMemoryOf(bench);
    SimDevice& first = *bench.adapter(0).device();
    first.setCell(6, 99);    // On
    first.setCell(2, 0xDC);  // DynTime, low byte
    first.setCell(0x14, 8);  // written through its own cell key
    first.setCell(200, 1);   // no key yet
    bench.adapter(1).device()->setCell(0, 0x81);
    std::string warning;
    ASSERT_TRUE(KeepBenchMemory(bench, atStart, path("b.ini"), warning)) << warning;

    // Only the low byte changed, so the expected DynTime uses whatever cell 1 holds as its high
    // byte.
    const std::string dynTime = std::to_string(first.cell(1) * 256 + 0xDC);
    EXPECT_EQ(read(path("b.ini")),
              "# trainer's bench\r\n[adapter1]\r\nbusy = no\r\n\r\n[device1]\r\n; door 4\r\n"
              "On=99\r\nCell.0x14=8\r\nstuck_cells = 9\r\nDynTime=" +
                  dynTime + "\r\ncell.200=1\r\n\r\n[adapter2]\r\n[device2]\r\nOutput=129\r\n");
    // Reading the file back must give all 256 cells of both devices exactly as the simulated
    // devices hold them.
    const BenchConfig again = load(path("b.ini"));
    for (std::size_t a = 0; a < 2; ++a) {
        for (int cell = 0; cell < 256; ++cell) {
            EXPECT_EQ(again.adapters[a].device->cells[static_cast<std::size_t>(cell)],
                      bench.adapter(a).device()->cell(cell))
                << a << " " << cell;
        }
    }
}

// Takes `device` from its service mode into its bootloader and through the
// handshake; `complete` sends the end frame too, as a finished update does.
void Update(SimDevice& device, bool complete, std::int64_t& atUs) {
    // Switching the lines off and then on again comes before the bytes. The same sequence is used
    // later as the power cycle of the next connect.
    device.setLines(false, false);
    device.setLines(true, true);
    std::vector<std::uint8_t> bytes = {0xFA, 0xFF, 0xF9, 0xB3};
    if (complete) bytes.insert(bytes.end(), {0xFF, 0xFF});
    // atUs moves 5000 µs forward before each byte. It is shared between calls, so the device's
    // time keeps rising from one update to the next.
    for (const std::uint8_t byte : bytes) device.receive(byte, atUs += 5'000);
}

// The bench remembers what an update did: a completed one the version the
// device then reports (so a later run need not update it again), one that
// did not complete a device still waiting in its bootloader, until a run
// switches its supply off.
TEST_F(BenchKeepTest, AnUpdateKeepsItsVersionAndAnUnfinishedOneItsBootloader) {
    write(path("b.ini"),
          "[adapter1]\n[device1]\nfirmware_after_update = 43\n\n[adapter2]\n[device2]\n"
          "Firmware = 41\n");
    std::int64_t atUs = 0;
    {
        SimFtdi bench(load(path("b.ini")), clock_);
        const BenchMemory atStart = BenchMemoryOf(bench);
        Update(*bench.adapter(0).device(), true, atUs);
        Update(*bench.adapter(1).device(), false, atUs);
        std::string error;
        ASSERT_TRUE(KeepBenchMemory(bench, atStart, path("b.ini"), error)) << error;
    }
    // Only the finished update adds firmware=43 and cell.255=2. The unfinished one adds
    // in_bootloader=yes, and the existing lines stay as they were.
    EXPECT_EQ(read(path("b.ini")),
              "[adapter1]\n[device1]\nfirmware_after_update = 43\ncell.255=2\nfirmware=43\n\n"
              "[adapter2]\n[device2]\nFirmware = 41\nin_bootloader=yes\n");

    SimFtdi next(load(path("b.ini")), clock_);
    const BenchMemory atStart = BenchMemoryOf(next);
    SimDevice& updated = *next.adapter(0).device();
    SimDevice& waiting = *next.adapter(1).device();
    EXPECT_EQ(updated.firmwareVersion(), 43);
    EXPECT_EQ(updated.mode(), SimDevice::Mode::Operating);
    ASSERT_EQ(waiting.mode(), SimDevice::Mode::Bootloader);
    // The device waiting in its bootloader still answers the handshake byte.
    EXPECT_EQ(waiting.receive(0xB3, atUs += 5'000), std::vector<std::uint8_t>{0xC4});
    waiting.setLines(false, false);  // the next connect's power cycle
    waiting.setLines(true, true);
    // After a power cycle the waiting device is in Manager mode. The next write-back must
    // therefore record that it has left the bootloader.
    EXPECT_EQ(waiting.mode(), SimDevice::Mode::Manager);
    std::string error;
    ASSERT_TRUE(KeepBenchMemory(next, atStart, path("b.ini"), error)) << error;
    EXPECT_FALSE(load(path("b.ini")).adapters[1].device->inBootloader);
    EXPECT_NE(read(path("b.ini")).find("in_bootloader=no"), std::string::npos);
}

TEST_F(BenchKeepTest, AnUnchangedBenchLeavesTheFileAlone) {
    write(path("b.ini"), "[adapter1]\n[device1]\nOn = 0x10\n");
    const auto stamp = fs::last_write_time(path("b.ini"));
    SimFtdi bench(load(path("b.ini")), clock_);
    std::string warning;
    EXPECT_TRUE(KeepBenchMemory(bench, BenchMemoryOf(bench), path("b.ini"), warning));
    EXPECT_EQ(read(path("b.ini")), "[adapter1]\n[device1]\nOn = 0x10\n");
    // The modification time must not change either, so an unchanged bench must not rewrite the
    // file at all.
    EXPECT_EQ(fs::last_write_time(path("b.ini")), stamp);
}

TEST_F(BenchKeepTest, TheBuiltInBenchStartsItsFileAndABadPlaceIsAWarning) {
    SimFtdi bench(DefaultBench(), clock_);
    const BenchMemory atStart = BenchMemoryOf(bench);
    bench.device()->setCell(15, 2);
    bench.device()->setCell(254, 4);
    std::string warning;
    const std::string state = path("state/zazodur/bench.ini");
    // The folders state/zazodur do not exist yet. The write-back has to create them, and the file
    // then holds the changed cells, while the others keep their default values.
    ASSERT_TRUE(KeepBenchMemory(bench, atStart, state, warning)) << warning;
    const BenchConfig kept = load(state);
    ASSERT_EQ(kept.adapters.size(), 1u);
    EXPECT_EQ(kept.adapters[0].device->cells[15], 2);
    EXPECT_EQ(kept.adapters[0].device->cells[254], 4);
    EXPECT_EQ(kept.adapters[0].device->cells[6], DefaultDevice().cells[6]);

    write(path("plain"), "a file, not a folder");
    // The path runs through a regular file, so no folder can be made there. The call returns false
    // with a warning that names that file, and the file is left untouched.
    EXPECT_FALSE(KeepBenchMemory(bench, atStart, path("plain") + "/zazodur/bench.ini", warning));
    EXPECT_NE(warning.find(path("plain")), std::string::npos) << warning;
    EXPECT_EQ(read(path("plain")), "a file, not a folder");
}

// Each run writes only the cells it changed since its own snapshot, merged cell by cell into the
// file as it stands at that moment. The file starts with DynTime 150, that is cells 0 and 150. The
// second run writes 10 into the low byte and the first run writes 2 into the high byte, so the
// file ends with 2 * 256 + 10 = 522.
TEST_F(BenchKeepTest, TwoRunsAtOnceKeepEachOthersWrites) {
    write(path("b.ini"), "[adapter1]\n[device1]\nDynTime = 150\n");
    // Both runs start from the same file.
    SimFtdi first(load(path("b.ini")), clock_);
    SimFtdi second(load(path("b.ini")), clock_);
    const BenchMemory firstStart = BenchMemoryOf(first);
    const BenchMemory secondStart = BenchMemoryOf(second);
    first.device()->setCell(100, 7);
    first.device()->setCell(1, 2);  // DynTime, high byte: 2 * 256 + 150
    second.device()->setCell(101, 8);
    second.device()->setCell(2, 10);  // DynTime, low byte: 0 * 256 + 10
    std::string error;
    ASSERT_TRUE(KeepBenchMemory(second, secondStart, path("b.ini"), error)) << error;
    ASSERT_TRUE(KeepBenchMemory(first, firstStart, path("b.ini"), error)) << error;

    const BenchConfig kept = load(path("b.ini"));
    const auto& cells = kept.adapters[0].device->cells;
    EXPECT_EQ(cells[100], 7);
    EXPECT_EQ(cells[101], 8);  // the first run never wrote its erased 255 back
    EXPECT_EQ(cells[1], 2);
    EXPECT_EQ(cells[2], 10);
    // The lock file stays behind after both write-backs.
    EXPECT_TRUE(fs::exists(path(".b.ini.lock")));
}

TEST_F(BenchKeepTest, AWriteBackThatWouldPassTheReadLimitIsRefused) {
    // One byte short of the limit: a new key would make the file unreadable.
    const std::string head = "[adapter1]\n[device1]\n";
    // The head is 21 bytes, then "; ", the x's and "\n". That totals 21 + 2 + (limit - 25) + 1 =
    // limit - 1 bytes.
    const std::string text =
        head + "; " + std::string(kMaxBenchFileBytes - head.size() - 4, 'x') + "\n";
    ASSERT_EQ(text.size(), kMaxBenchFileBytes - 1);
    write(path("b.ini"), text);
    SimFtdi bench(load(path("b.ini")), clock_);
    const BenchMemory atStart = BenchMemoryOf(bench);
    bench.device()->setCell(200, 1);
    std::string error;
    EXPECT_FALSE(KeepBenchMemory(bench, atStart, path("b.ini"), error));
    // The write-back is refused whole: the error names the limit and the file keeps every byte.
    EXPECT_NE(error.find("1024 KiB"), std::string::npos) << error;
    EXPECT_EQ(read(path("b.ini")), text);
}

#ifndef _WIN32
// Another process holds the bench's lock and never lets go (stopped with
// Ctrl-Z): the write-back waits a bounded time, names the holder, gives up or
// ends on a signal, and leaves the file as it was.
TEST_F(BenchKeepTest, AHeldLockIsAwaitedBoundedNamedAndEndedByASignal) {
    // A child process takes the lock, sends one byte through the pipe, and then waits for a signal
    // that never comes. Reading that byte tells the parent the lock is held before it tries to
    // write. The child ends with _exit, so the test framework's exit handlers do not run in the
    // forked copy.
    write(path("b.ini"), "[adapter1]\n[device1]\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        FileLock lock;
        std::string reason;
        int signal = 0;
        if (lock.take(path(".b.ini.lock"), LockWait{}, reason, signal) != LockOutcome::kTaken) {
            _exit(1);
        }
        (void)!::write(ready[1], "x", 1);
        ::pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    SimFtdi bench(load(path("b.ini")), clock_);
    const BenchMemory atStart = BenchMemoryOf(bench);
    bench.device()->setCell(100, 7);
    std::vector<std::string> said;
    // The wait gives up after 400 ms and passes its notices to `said`. The empty stop-signal
    // function means no signal ends it. With a notice after 50 ms, exactly one notice appears,
    // naming the holder's process id.
    LockWait wait = BenchLockWait(path("b.ini"), std::chrono::milliseconds(400),
                                  [&said](const std::string& line) { said.push_back(line); }, {});
    wait.notice = std::chrono::milliseconds(50);
    std::string error;
    int stoppedBy = 0;
    EXPECT_FALSE(KeepBenchMemory(bench, atStart, path("b.ini"), error, wait, &stoppedBy));
    // Giving up on time leaves stoppedBy at 0.
    EXPECT_EQ(stoppedBy, 0);
    EXPECT_NE(error.find("nicht in die Prüfplatzdatei geschrieben"), std::string::npos) << error;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("(Prozess " + std::to_string(holder) + ")"), std::string::npos)
        << said[0];

    int asked = 0;
    // The stop function is asked repeatedly while the wait goes on. The third time it returns
    // SIGTERM, which ends the wait with stoppedBy set to SIGTERM before the bound runs out.
    wait.stopSignal = [&asked] { return ++asked == 3 ? SIGTERM : 0; };
    EXPECT_FALSE(KeepBenchMemory(bench, atStart, path("b.ini"), error, wait, &stoppedBy));
    EXPECT_EQ(stoppedBy, SIGTERM);
    EXPECT_NE(error.find("Signal"), std::string::npos) << error;
    EXPECT_EQ(read(path("b.ini")), "[adapter1]\n[device1]\n");

    // A test's bound past what the wall clock's ticks hold waits as a long
    // one does, never wrapping into a wait that gives up at once.
    for (const char* ms : {"9223372036855", "99999999999999999999"}) {
        // 9223372036855 ms is just over the 9223372036854775807 nanoseconds that a signed 64-bit
        // count holds, and the second value does not fit in 64 bits at all. Both must wait as a
        // long bound does, so only the third call of the stop function ends them.
        SetEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS", ms);
        wait.bound = LockWaitBoundFromEnvironment();
        asked = 0;
        stoppedBy = 0;
        EXPECT_FALSE(KeepBenchMemory(bench, atStart, path("b.ini"), error, wait, &stoppedBy));
        EXPECT_EQ(stoppedBy, SIGTERM) << ms << ": " << error;
    }
    // The variable is removed so later tests get the default bound.
    RemoveEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS");

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The holder is gone: the write-back goes ahead.
    EXPECT_TRUE(KeepBenchMemory(bench, atStart, path("b.ini"), error, wait)) << error;
    // Once the holder has been killed, the same wait takes the lock, and the cell changed long
    // before is written.
    EXPECT_EQ(load(path("b.ini")).adapters[0].device->cells[100], 7);
}

// XDG_STATE_HOME is used only when it is an absolute path; otherwise the file goes under
// HOME/.local/state. With neither set, the result is empty.
TEST(BenchStateFile, FollowsTheStateFolderOfTheUser) {
    // The environment belongs to the whole process, so both variables are saved here and restored
    // at the end.
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string keepState = savedState ? savedState : "";
    const std::string keepHome = savedHome ? savedHome : "";
    const struct {
        const char* state;  // null: unset
        const char* home;
        const char* file;
    } cases[] = {
        {"/s", "/h", "/s/zazodur/bench.ini"},
        {nullptr, "/h", "/h/.local/state/zazodur/bench.ini"},
        {"relative", "/h", "/h/.local/state/zazodur/bench.ini"},  // not absolute: ignored
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        c.state ? ::setenv("XDG_STATE_HOME", c.state, 1) : ::unsetenv("XDG_STATE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(DefaultBenchStateFile(), c.file);
    }
    savedState ? ::setenv("XDG_STATE_HOME", keepState.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
    savedHome ? ::setenv("HOME", keepHome.c_str(), 1) : ::unsetenv("HOME");
}
#endif

}  // namespace
}  // namespace zaz

// zazodur-cli as a separate process on a pseudo-terminal, where Ctrl-C is
// typed as on a real one: the terminal sends SIGINT to the program, which
// must end its flash before the next block, end its progress line and say
// what state the device is in, once, on the one screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_files.h"

namespace {

using zaz::test::TempPath;

// `blocks` blocks of firmware as an Intel HEX file.
std::string HexFile(int blocks) {
    const std::string path = TempPath("firmware.hex");
    std::ofstream file(path, std::ios::binary);
    for (int at = 0; at < blocks * 64; at += 32) {
        std::vector<unsigned> record = {32, static_cast<unsigned>(at >> 8),
                                        static_cast<unsigned>(at & 0xFF), 0};
        for (int k = 0; k < 32; ++k) record.push_back((at + k) * 5 & 0xFF);
        unsigned sum = 0;
        for (unsigned b : record) sum += b;
        record.push_back((0x100 - (sum & 0xFF)) & 0xFF);
        file << ':';
        for (unsigned b : record) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", b);
            file << pair;
        }
        file << "\r\n";
    }
    file << ":00000001FF\r\n";
    return path;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CliTerminal, CtrlCStopsTheFlashBeforeTheNextBlock) {
    const std::string bench = TempPath("bench.ini");
    std::ofstream(bench) << "[adapter1]\n[device1]\n";
    const std::string hex = HexFile(20);
    const std::string simulate = "--simulate=" + bench;

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Real time, so that the transfer is still running when the key comes.
        execl(ZAZODUR_CLI_PATH, "zazodur-cli", "--lang=de", simulate.c_str(), "--realtime", "--yes",
              "flash", hex.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    bool typed = false;
    for (int waited = 0; waited < 600;) {  // at most a minute
        pollfd fd{master, POLLIN, 0};
        const int ready = poll(&fd, 1, 100);
        if (ready == 0) {
            ++waited;
            continue;
        }
        char chunk[512];
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) break;  // EIO: the program has ended
        screen.append(chunk, static_cast<std::size_t>(got));
        if (!typed && screen.find("Block 3 von 20") != std::string::npos) {
            const char ctrlC = '\x03';
            ASSERT_EQ(write(master, &ctrlC, 1), 1);
            typed = true;
        }
    }
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(typed) << screen;
    ASSERT_TRUE(WIFEXITED(status)) << screen;
    EXPECT_EQ(WEXITSTATUS(status), 130) << screen;

    // The progress line is ended before the report; each line shows once.
    const std::size_t stop = screen.find("Update abgebrochen durch Ctrl-C.");
    ASSERT_NE(stop, std::string::npos) << screen;
    EXPECT_EQ(screen.compare(stop - 2, 2, "\r\n"), 0) << screen;
    EXPECT_EQ(Count(screen, "Update abgebrochen durch Ctrl-C."), 1) << screen;
    // Stopped before the block after the one under way: the progress line
    // never showed the block after the last one confirmed.
    const std::string confirmedText = "Vom Bootloader bestätigt: ";
    const std::size_t at = screen.find(confirmedText);
    ASSERT_NE(at, std::string::npos) << screen;
    const int confirmed = std::stoi(screen.substr(at + confirmedText.size()));
    EXPECT_GE(confirmed, 3) << screen;
    EXPECT_EQ(Count(screen, "Block " + std::to_string(confirmed + 1) + " von 20"), 0) << screen;
    EXPECT_EQ(Count(screen, confirmedText), 1) << screen;
    EXPECT_EQ(Count(screen, "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"), 1)
        << screen;
    EXPECT_EQ(Count(screen, "Betriebsmodus"), 0) << screen;
}

}  // namespace

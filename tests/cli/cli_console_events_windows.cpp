// Stops on Windows come as console events to the program's handler: Ctrl-C
// and Ctrl-Break are only noted; a closing console, after which Windows
// ends the process when the handler returns, holds the handler until the
// command's run is over (the device restarted, the files written).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "cli/cli_signals.h"

namespace zaz::cli {
namespace {

TEST(CliConsoleEvents, CtrlCAndCtrlBreakAreNotedAsStops) {
    SignalScope scope;
    ArmStopSignals();
    EXPECT_TRUE(HandleConsoleEvent(CTRL_C_EVENT));
    EXPECT_TRUE(HandleConsoleEvent(CTRL_BREAK_EVENT));
    EXPECT_EQ(StopSignal(), SIGINT);
    EXPECT_EQ(StopSignalName(), "Ctrl-C");
    EXPECT_TRUE(SecondStopRequested());
    EXPECT_EQ(StopExitStatus(), 130);
    EXPECT_FALSE(HandleConsoleEvent(0x7F));  // not ours: the next handler's
}

TEST(CliConsoleEvents, AClosingConsoleWaitsForTheEndOfTheRun) {
    std::atomic<bool> runOver{false};
    std::atomic<bool> returnedBeforeTheEnd{true};
    std::thread console;
    {
        SignalScope scope;
        ArmStopSignals();
        console = std::thread([&] {
            HandleConsoleEvent(CTRL_CLOSE_EVENT);
            returnedBeforeTheEnd = !runOver;
        });
        while (!StopRequested()) std::this_thread::yield();
        EXPECT_EQ(StopSignalName(), "SIGTERM");
        EXPECT_EQ(StopExitStatus(), 128 + SIGTERM);
        runOver = true;
    }
    console.join();
    EXPECT_FALSE(returnedBeforeTheEnd);
}

TEST(CliConsoleEvents, EachRunStartsWithoutAStop) {
    {
        SignalScope scope;
        ArmStopSignals();
        HandleConsoleEvent(CTRL_C_EVENT);
    }
    SignalScope next;
    EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace zaz::cli

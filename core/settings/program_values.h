#pragma once
// The program-wide values and flags through which the operations of the main
// window coordinate. One instance, owned by the main window and passed by
// reference; touched on the user-interface thread only.
#include <array>
#include <cstdint>

#include "core/link/ftdi_api.h"
#include "core/settings/settings_record.h"

namespace zaz {

// Receive buffer for echoes and replies; after a read-all it holds the
// 42-byte status block until the next exchange.
inline constexpr std::size_t kReplyBufferSize = 64;
using ReplyBuffer = std::array<std::uint8_t, kReplyBufferSize>;

struct ProgramValues {
    std::uint32_t ComPort = 1;      // port-ID of the chosen adapter
    std::int32_t ComPortIndex = 0;  // selected index of the adapter list, stored at close
    bool Warning = true;            // confirmation questions before send, calibrate, update
    bool Admin = false;             // administrator mode
    bool DataOutput = false;        // dump received replies byte by byte
    bool QuietRead = false;
    bool VerifyOnly = false;
    bool ReplyOk = false;
    int TestState = 0;
    std::int32_t TestTicks = 0;
    bool OutputWasOn = false;
    std::int32_t ReadCount = 1;
    FtHandle LinkHandle = 0;  // 0 = link closed
    SettingsRecord settings;
    ReplyBuffer replyBuffer{};
};

}  // namespace zaz

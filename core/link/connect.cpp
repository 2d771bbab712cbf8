#include "core/link/connect.h"

#include <array>

#include "core/text/translate.h"

namespace zaz {

void RunPinSequence(LinkContext& link, FtHandle handle, std::span<const PinStep> steps) {
    for (const PinStep& step : steps) {
        SetCbusPins(link.api, handle, cbus::kAllOutputs, step.change);
        if (step.pauseAfterMs > 0) link.clock.sleepMs(step.pauseAfterMs);
    }
}

void PowerUpForService(LinkContext& link, FtHandle handle) {
    RunPinSequence(link, handle, kServicePowerUp);
    link.api.purge(handle, kFtPurgeRx | kFtPurgeTx);
}

IdentifyOutcome IdentifyDevice(LinkContext& link, FtHandle handle, Log& log, bool dataOutput) {
    link.clock.sleepMs(kIdentifyDelayMs);
    std::array<std::uint8_t, frame::kIdentityReplyLength> reply{};
    const int received = Exchange(link, handle, CommandFrame(frame::kCmdIdentify), reply.data(),
                                  reply.size());
    IdentifyOutcome outcome;
    if (received < static_cast<int>(reply.size())) {
        log.addLine(Tr("NICHT verbunden(1) !"));
        return outcome;
    }
    if (dataOutput) {
        log.clear();
        DumpBytes(log, reply.data(), kIdentityBlockLength);
    }
    if (!ReplyValid(reply.data(), received, reply.size())) {
        outcome.result = IdentifyResult::BadCheck;
        log.addLine(Tr("NICHT verbunden(2) !"));
        return outcome;
    }
    outcome.result = IdentifyResult::Connected;
    outcome.identity = ParseIdentity(reply.data());
    log.addLine(Tr("Mit Gerät verbunden. ID: %d", outcome.identity.deviceId));
    return outcome;
}

void PowerUpForOperation(LinkContext& link, FtHandle handle, Log& log) {
    RunPinSequence(link, handle, kOperatingPowerUp);
    log.addLine(Tr("Verbindung getrennt, Gerät im Betriebsmodus !"));
}

}  // namespace zaz

/*
 * Drives the device's supply and mode lines through the adapter's CBUS pins and performs the first
 * handshake. RunPinSequence applies pin steps in order and stops at the first failure.
 * PowerUpForService and PowerUpForOperation wrap it with the two fixed sequences; the service one
 * also empties both adapter queues before the identify exchange. IdentifyDevice clears the
 * adapter-lost flag, waits, sends the identify command and sorts the reply into one result. Each
 * function writes its own log lines, and ReportPinFailure is shared for pin failures.
 */
#include "core/link/connect.h"

#include <array>

#include "core/text/translate.h"

namespace zaz {

namespace {

// After a failed pin change: an adapter that cannot even report its queue
// status has gone (unplugged, or its driver lost it).
PinResult DiagnosePinFailure(LinkContext& link, FtHandle handle) {
    // getStatus serves only as a probe here; the queue counts it fills are discarded.
    std::uint32_t rx = 0, tx = 0, events = 0;
    return link.api.getStatus(handle, rx, tx, events) == FtOk ? PinResult::Failed
                                                              : PinResult::AdapterGone;
}

}  // namespace

PinResult RunPinSequence(LinkContext& link, FtHandle handle, std::span<const PinStep> steps) {
    for (const PinStep& step : steps) {
        // Every step sets all four pin directions with cbus::kAllOutputs; step.change decides
        // which pin levels move.
        if (SetCbusPins(link.api, handle, cbus::kAllOutputs, step.change) != link_result::kOk) {
            return DiagnosePinFailure(link, handle);
        }
        // A zero pause skips the sleep entirely, so consecutive zero-pause steps follow each other
        // at once.
        if (step.pauseAfterMs > 0) link.clock.sleepMs(step.pauseAfterMs);
    }
    return PinResult::Ok;
}

PinResult PowerUpForService(LinkContext& link, FtHandle handle) {
    const PinResult result = RunPinSequence(link, handle, kServicePowerUp);
    // purge's status is not checked; the result stays Ok once the pins have switched.
    if (result == PinResult::Ok) link.api.purge(handle, kFtPurgeRx | kFtPurgeTx);
    return result;
}

void ReportPinFailure(Log& log, PinResult result) {
    switch (result) {
        case PinResult::Ok:
            break;
        case PinResult::Failed:
            log.addLine(
                Tr("Die Adapter-Pins lassen sich nicht schalten: Gerät nicht neu gestartet !"));
            break;
        case PinResult::AdapterGone:
            log.addLine(Tr("Der Adapter antwortet nicht mehr: Gerät nicht neu gestartet !"));
            break;
    }
}

IdentifyOutcome IdentifyDevice(LinkContext& link, FtHandle handle, Log& log, bool dataOutput) {
    // The flag must be cleared first: SendFrame refuses to write while it is set, so an earlier
    // loss would otherwise fail this attempt without sending anything.
    ClearAdapterLost(link);
    link.clock.sleepMs(kIdentifyDelayMs);
    std::array<std::uint8_t, frame::kIdentityReplyLength> reply{};
    const int received =
        Exchange(link, handle, CommandFrame(frame::kCmdIdentify), reply.data(), reply.size());
    IdentifyOutcome outcome;
    if (link.adapterLost) {
        outcome.result = IdentifyResult::AdapterLost;
        log.addLine(AdapterLostLine());
        return outcome;
    }
    // Any short reply, including zero bytes, keeps the default result NoReply.
    if (received < static_cast<int>(reply.size())) {
        log.addLine(Tr("NICHT verbunden(1) !"));
        return outcome;
    }
    // The dump comes before the check byte is verified, so a reply that fails the check is still
    // shown; only the four identity bytes are dumped, not the check byte.
    if (dataOutput) {
        log.clear();
        DumpBytes(log, reply.data(), kIdentityBlockLength);
    }
    // Here received equals the reply size, so ReplyValid in effect only compares the fifth byte
    // with the sum of the first four.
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

PinResult PowerUpForOperation(LinkContext& link, FtHandle handle, Log& log) {
    const PinResult result = RunPinSequence(link, handle, kOperatingPowerUp);
    if (result == PinResult::Ok) {
        log.addLine(Tr("Verbindung getrennt, Gerät im Betriebsmodus !"));
    } else {
        ReportPinFailure(log, result);
    }
    return result;
}

}  // namespace zaz

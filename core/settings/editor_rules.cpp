/*
 * Pulls an edited settings record into the ranges the editor allows by clamping, masking or
 * rounding each field down to its step. Bytes that are not handled here are copied through
 * unchanged.
 */
#include "core/settings/editor_rules.h"

#include <algorithm>

namespace zaz::editor {

namespace {

using Rec = SettingsRecord;

std::uint8_t Clamped(int value, int low, int high) {
    return static_cast<std::uint8_t>(std::clamp(value, low, high));
}

// Byte 0: the function with 3 shown as flip-flop, the other bits as they are.
std::uint8_t OutputByte(std::uint8_t byte) {
    const int function = std::min<int>(byte & Rec::kFunctionMask, kMaxFunction);
    return static_cast<std::uint8_t>((byte & ~Rec::kFunctionMask) | function);
}

}  // namespace

SettingsRecord ApplyEditorRules(const SettingsRecord& in, bool sensitivityDevice) {
    SettingsRecord out = in;
    out[Rec::kOutput] = OutputByte(in[Rec::kOutput]);
    // Integer division rounds down to a whole step before the clamp, so the stored time is a
    // multiple of kDynTimeStepMs.
    const int dynSteps = std::clamp(in.dynTime() / kDynTimeStepMs, kDynStepsMin, kDynStepsMax);
    out.setDynTime(static_cast<std::uint16_t>(dynSteps * kDynTimeStepMs));
    const int off = std::clamp<int>(in[Rec::kOff], kOffMin, kOffMax);
    // The on level is also held at least kMinLevelGap below the clamped off level, and this can
    // take it below kOnMin.
    const int on = std::min(std::clamp<int>(in[Rec::kOn], kOnMin, kOnMax), off - kMinLevelGap);
    out[Rec::kOff] = static_cast<std::uint8_t>(off);
    out[Rec::kOn] = static_cast<std::uint8_t>(on);
    if (sensitivityDevice) {
        // For sensitivity devices the on byte is treated as a distance below kSensitivityTop. It
        // comes from the input byte and replaces the gap-limited value set above.
        const int step = std::clamp(kSensitivityTop - in[Rec::kOn], 0, kSensitivityTop);
        out[Rec::kOn] = static_cast<std::uint8_t>(kSensitivityTop - step);
    }
    out[Rec::kVibration] = in[Rec::kVibration] & 0x01;
    for (std::size_t i : {Rec::kLed1Bright, Rec::kLed2Bright, Rec::kLed3Bright}) {
        out[i] = Clamped(in[i], kBrightMin, kBrightMax);
    }
    const int flashSteps =
        std::clamp(in[Rec::kFlashTime] / kFlashTimeStep, kFlashStepsMin, kFlashStepsMax);
    out[Rec::kFlashTime] = static_cast<std::uint8_t>(flashSteps * kFlashTimeStep);
    out[Rec::kLg1] = in[Rec::kLg1] & kRowMask;
    out[Rec::kLg2] = in[Rec::kLg2] & kRowMask;
    out[Rec::kReaction] = Clamped(in[Rec::kReaction], 0, kMaxReaction);
    return out;
}

}  // namespace zaz::editor

#pragma once
// The rules that the settings editor applies to a record on its way through
// the controls: each field brought into its control's range, the on level at
// least 1 % below the off level, the dynamic and blink times in their steps.
// A record that passed them is what the window would send after showing it.
#include <cstdint>

#include "core/settings/settings_record.h"

namespace zaz::editor {

inline constexpr int kMaxFunction = 2;  // "FlipFlop"; 3 is shown as it
inline constexpr int kOnMin = 0, kOnMax = 197;
inline constexpr int kOffMin = 2, kOffMax = 199;
inline constexpr int kMinLevelGap = 2;  // half-percent steps between on and off
inline constexpr int kDynTimeStepMs = 10;
inline constexpr int kDynStepsMin = 1, kDynStepsMax = 500;
inline constexpr int kFlashTimeStep = 10;
inline constexpr int kFlashStepsMin = 1, kFlashStepsMax = 25;
inline constexpr int kBrightMin = 1, kBrightMax = 4;
inline constexpr int kSensitivityTop = 31;  // step s is stored as 31 - s
inline constexpr std::uint8_t kRowMask = 0x7F;
inline constexpr int kMaxReaction = 2;

// The record as the editor gives it back after showing `record`: on a
// sensitivity device byte 6 is the sensitivity, else the on level.
SettingsRecord ApplyEditorRules(const SettingsRecord& record, bool sensitivityDevice);

}  // namespace zaz::editor

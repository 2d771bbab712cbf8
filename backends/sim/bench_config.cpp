#include "backends/sim/bench_config.h"

#include "core/link/chip_id.h"
#include "core/settings/device_cells.h"
#include "core/settings/settings_record.h"

namespace zaz {
namespace {

// Static output, NO, 60 % on / 70 % off, green while the output is off, red
// while it is on, blue while touched, brightness 1, blinking every 0.5 s,
// vibration on, medium reaction.
void SetDefaultSettings(std::array<std::uint8_t, 256>& cells) {
    using R = SettingsRecord;
    cells[R::kOutput] = 0x00;
    R::setDynTimeIn(cells, 150);  // ms
    cells[R::kLed1Logic] = 0x04;  // red: output on
    cells[R::kLed2Logic] = 0x08;  // green: output off
    cells[R::kLed3Logic] = 0x01;  // blue: button touched
    cells[R::kOn] = 120;          // 60 %
    cells[R::kOff] = 140;         // 70 %
    cells[R::kVibration] = 1;
    cells[R::kLed1Bright] = 1;
    cells[R::kLed2Bright] = 1;
    cells[R::kLed3Bright] = 1;
    cells[R::kFlashTime] = 50;  // 0.5 s
    cells[R::kLg1] = 0x0F;
    cells[R::kLg2] = 0x0C;
    cells[R::kReaction] = 1;
}

// First calibrated on 14 March 2024 by tester "SIM", three calibrations,
// one firmware update; every other cell erased.
void SetDefaultServiceCells(std::array<std::uint8_t, 256>& cells) {
    cells[cells::kTesterMark] = 'S';
    cells[cells::kTesterMark + 1] = 'I';
    cells[cells::kTesterMark + 2] = 'M';
    cells[cells::kFirstCalDay] = 14;
    cells[cells::kFirstCalMonth] = 3;
    cells[cells::kFirstCalYear] = 24;
    cells[cells::kCalibrationCount] = 3;
    cells[cells::kUpdateCount] = 1;
}

}  // namespace

DeviceConfig DefaultDevice() {
    DeviceConfig device;
    device.cells.fill(cells::kErased);
    SetDefaultSettings(device.cells);
    SetDefaultServiceCells(device.cells);
    device.references = {15020, 15110, 15230};
    device.calibrationValues = {15050, 15140, 15260};
    device.counter = 1000;
    device.measurements = {15080, 15095, 2210, 14350, 14500};
    device.status = 0x08;  // green LED lit, output off
    device.firmwareVersion = 42;
    device.deviceId = 0x1235;  // bit 0: vibration offered
    device.requiredVersion = 54;
    return device;
}

AdapterConfig DefaultAdapter(std::uint32_t portId) {
    AdapterConfig adapter;
    const ChipIdWords words = EepromWordsForPortId(portId);
    adapter.eeprom43 = words.word43;
    adapter.eeprom44 = words.word44;
    adapter.serialNumber = "SIM" + std::to_string(portId % 100000);
    adapter.description = "FT232R USB UART";
    return adapter;
}

BenchConfig DefaultBench() {
    BenchConfig bench;
    bench.adapters.push_back(DefaultAdapter(kDefaultPortId));
    bench.adapters.back().device = DefaultDevice();
    return bench;
}

}  // namespace zaz

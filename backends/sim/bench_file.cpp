// Reading a bench file into a BenchConfig. The reader is strict: an unknown
// section or key, or a value out of range, is an error that names the place,
// because a trainer's typing mistake must not silently give another bench.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/chip_id.h"
#include "core/settings/settings_record.h"
#include "core/util/ini_file.h"

namespace zaz {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads the keys of one section and remembers which it used, so that the
// rest can be reported as unknown. Keeps the first error only.
class SectionReader {
public:
    SectionReader(const IniFile& ini, std::string section, std::string& error)
        : ini_(ini), section_(std::move(section)), error_(error) {}

    bool has(std::string_view key) {
        used_.push_back(Lower(key));
        return ini_.has(section_, key);
    }

    template <typename T>
    void number(std::string_view key, T& target, std::int64_t min, std::int64_t max) {
        if (!has(key)) return;
        const std::string text = ini_.get(section_, key);
        const auto value = IniFile::parseInteger(text);
        if (!value || *value < min || *value > max) {
            fail(std::string(key) + ": \"" + text + "\" is not a number from " +
                 std::to_string(min) + " to " + std::to_string(max));
            return;
        }
        target = static_cast<T>(*value);
    }

    void flag(std::string_view key, bool& target) {
        if (!has(key)) return;
        const std::string text = Lower(ini_.get(section_, key));
        if (text == "yes" || text == "true" || text == "on" || text == "1") {
            target = true;
        } else if (text == "no" || text == "false" || text == "off" || text == "0") {
            target = false;
        } else {
            fail(std::string(key) + ": \"" + text + "\" is not yes or no");
        }
    }

    void text(std::string_view key, std::string& target) {
        if (has(key)) target = ini_.get(section_, key);
    }

    std::string raw(std::string_view key) const { return ini_.get(section_, key); }

    void fail(const std::string& message) {
        if (error_.empty()) error_ = "[" + section_ + "] " + message;
    }

    // Reports the first key that no reader asked for.
    void finish() {
        for (const std::string& key : ini_.keys(section_)) {
            if (std::ranges::find(used_, Lower(key)) == used_.end()) {
                fail("unknown key \"" + key + "\"");
            }
        }
    }

    bool failed() const { return !error_.empty(); }

private:
    const IniFile& ini_;
    std::string section_;
    std::string& error_;
    std::vector<std::string> used_;
};

std::string DescriptionForType(std::uint32_t type) {
    if (type == 5) return "FT232R USB UART";
    if (type == 9) return "FT230X Basic UART";
    return "USB Serial Converter";
}

AdapterConfig ReadAdapter(SectionReader& in, int position) {
    AdapterConfig adapter = DefaultAdapter(kDefaultPortId + static_cast<std::uint32_t>(position));
    in.number("type", adapter.type, 0, 0xFFFFFFFF);
    adapter.description = DescriptionForType(adapter.type);
    std::uint32_t portId = 0;
    const bool hasPortId = in.has("port_id");
    const bool hasWords = in.has("eeprom43") || in.has("eeprom44");
    if (hasPortId && hasWords) in.fail("give either port_id or eeprom43 and eeprom44, not both");
    in.number("port_id", portId, 0, 0xFFFFFFFF);
    if (hasPortId) {
        const ChipIdWords words = EepromWordsForPortId(portId);
        adapter.eeprom43 = words.word43;
        adapter.eeprom44 = words.word44;
    }
    if (hasWords && !(in.has("eeprom43") && in.has("eeprom44"))) {
        in.fail("eeprom43 and eeprom44 go together");
    }
    in.number("eeprom43", adapter.eeprom43, 0, 0xFFFF);
    in.number("eeprom44", adapter.eeprom44, 0, 0xFFFF);
    in.text("serial", adapter.serialNumber);
    in.text("description", adapter.description);
    in.flag("busy", adapter.faults.busy);
    in.number("vanish_after_calls", adapter.faults.vanishAfterCalls, 0, 1000000000);
    in.flag("eeprom_fails", adapter.faults.eepromFails);
    return adapter;
}

void ReadSettingsFields(SectionReader& in, DeviceConfig& device) {
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (i == SettingsRecord::kDynTimeLow) continue;  // shares the key with byte 1
        const std::string_view key = SettingsRecord::kFieldNames[i];
        if (i == SettingsRecord::kDynTimeHigh) {
            std::uint16_t ms = static_cast<std::uint16_t>(device.cells[1] * 256 + device.cells[2]);
            in.number(key, ms, 0, 0xFFFF);
            device.cells[SettingsRecord::kDynTimeHigh] = static_cast<std::uint8_t>(ms >> 8);
            device.cells[SettingsRecord::kDynTimeLow] = static_cast<std::uint8_t>(ms & 0xFF);
        } else {
            in.number(key, device.cells[i], 0, 255);
        }
    }
}

void ReadCellKeys(SectionReader& in, const IniFile& ini, const std::string& section,
                  DeviceConfig& device) {
    for (const std::string& key : ini.keys(section)) {
        if (Lower(key).rfind("cell.", 0) != 0) continue;
        const auto cell = IniFile::parseInteger(std::string_view(key).substr(5));
        if (!cell || *cell < 0 || *cell > 255) {
            in.fail("\"" + key + "\": cells are numbered 0 to 255");
            return;
        }
        in.number(key, device.cells[static_cast<std::size_t>(*cell)], 0, 255);
    }
}

void ReadStuckCells(SectionReader& in, DeviceConfig& device) {
    if (!in.has("stuck_cells")) return;
    std::string list = in.raw("stuck_cells");
    std::ranges::replace(list, ',', ' ');
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        const std::string item = list.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        const auto cell = IniFile::parseInteger(item);
        if (!cell || *cell < 0 || *cell > 255) {
            in.fail("stuck_cells: \"" + item + "\" is not a cell from 0 to 255");
            return;
        }
        device.faults.stuckCells[static_cast<std::size_t>(*cell)] = true;
    }
}

void ReadKind(SectionReader& in, DeviceConfig& device) {
    if (!in.has("kind")) return;
    const std::string kind = Lower(in.raw("kind"));
    if (kind == "sensitivity") {
        device.sensitivity = true;
        device.measurements = {};
    } else if (kind != "measuring") {
        in.fail("kind: \"" + kind + "\" is not measuring or sensitivity");
    }
}

void ReadMeasurements(SectionReader& in, DeviceConfig& device) {
    DeviceMeasurements& m = device.measurements;
    const bool given =
        in.has("T") || in.has("TK") || in.has("Temp") || in.has("Ton") || in.has("Toff");
    if (given && device.sensitivity) {
        in.fail("a sensitivity device has no measurement values (T, TK, Temp, Ton, Toff)");
        return;
    }
    in.number("T", m.t, 0, 0xFFFF);
    in.number("TK", m.tk, 0, 0xFFFF);
    in.number("Temp", m.temp, 0, 0xFFFF);
    in.number("Ton", m.ton, 0, 0xFFFF);
    in.number("Toff", m.toff, 0, 0xFFFF);
}

DeviceConfig ReadDevice(SectionReader& in, const IniFile& ini, const std::string& section) {
    DeviceConfig device = DefaultDevice();
    ReadKind(in, device);
    ReadMeasurements(in, device);
    in.number("firmware", device.firmwareVersion, 0, 255);
    in.number("device_id", device.deviceId, 0, 0xFFFF);
    in.number("required_version", device.requiredVersion, 0, 255);
    ReadSettingsFields(in, device);
    ReadCellKeys(in, ini, section, device);
    for (int k = 0; k < 3; ++k) {
        in.number("reference" + std::to_string(k), device.references[k], 0, 0xFFFF);
        in.number("calibration" + std::to_string(k), device.calibrationValues[k], 0, 0xFFFF);
    }
    in.number("counter", device.counter, 0, 0xFFFFFFFF);
    in.number("status", device.status, 0, 255);
    in.number("reply_delay_us", device.replyDelayUs, 0, 1000000);
    in.flag("silent", device.faults.silent);
    in.number("bad_check_replies", device.faults.badCheckReplies, 0, 1000000000);
    ReadStuckCells(in, device);
    return device;
}

bool ParseBench(const IniFile& ini, BenchConfig& out, std::string& error) {
    BenchConfig bench;
    std::vector<std::string> known;
    for (int n = 1; ini.hasSection("adapter" + std::to_string(n)); ++n) {
        const std::string name = "adapter" + std::to_string(n);
        SectionReader adapterIn(ini, name, error);
        bench.adapters.push_back(ReadAdapter(adapterIn, n - 1));
        adapterIn.finish();
        known.push_back(name);

        const std::string deviceName = "device" + std::to_string(n);
        if (!ini.hasSection(deviceName)) continue;
        SectionReader deviceIn(ini, deviceName, error);
        bench.adapters.back().device = ReadDevice(deviceIn, ini, deviceName);
        deviceIn.finish();
        known.push_back(deviceName);
    }
    for (const std::string& section : ini.sections()) {
        if (std::ranges::find(known, Lower(section)) != known.end()) continue;
        if (error.empty()) {
            error = "unknown section [" + section +
                    "]: expected [adapter1], [adapter2], ... without gaps, each optionally "
                    "followed by its [deviceN]";
        }
    }
    if (!error.empty()) return false;
    out = std::move(bench);
    return true;
}

}  // namespace

bool ParseBenchText(std::string_view text, BenchConfig& out, std::string& error) {
    IniFile ini;
    ini.parse(text);
    error.clear();
    return ParseBench(ini, out, error);
}

bool LoadBenchFile(const std::string& path, BenchConfig& out, std::string& error) {
    IniFile ini;
    if (!ini.load(path, error)) {
        error = "bench file: " + error;
        return false;
    }
    error.clear();
    if (ParseBench(ini, out, error)) return true;
    error = "bench file \"" + path + "\": " + error;
    return false;
}

}  // namespace zaz

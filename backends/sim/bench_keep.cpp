#include "backends/sim/bench_keep.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "backends/sim/bench_config.h"
#include "core/settings/settings_record.h"
#include "core/text/translate.h"
#include "core/util/ini_file.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// The text of a new state file: the built-in bench, spelt out.
constexpr const char* kNewStateText =
    "; The memory of the built-in simulated bench's device, kept between runs.\n"
    "; Delete this file to start again from the built-in values.\n"
    "[adapter1]\n\n[device1]\n";

bool StartsWithCell(const std::string& key) {
    if (key.size() < 6) return false;
    std::string head = key.substr(0, 5);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == "cell.";
}

// The key that sets `cell` in `section`: a "cell.A" key already there, else
// the settings name of cells 0..15, else a new "cell.A".
std::string KeyOfCell(const IniFile& ini, const std::string& section, int cell) {
    for (const std::string& key : ini.keys(section)) {
        if (StartsWithCell(key) && IniFile::parseInteger(key.substr(5)) == cell) return key;
    }
    if (cell < static_cast<int>(SettingsRecord::kSize)) {
        return std::string(SettingsRecord::kFieldNames[static_cast<std::size_t>(cell)]);
    }
    return "cell." + std::to_string(cell);
}

// Sets the keys of one device; returns whether anything differed.
bool KeepDevice(IniFile& ini, const std::string& section, SimDevice& device,
                const DeviceConfig& before) {
    bool changed = false;
    for (int cell = 0; cell < 256; ++cell) {
        if (device.cell(cell) == before.cells[static_cast<std::size_t>(cell)]) continue;
        changed = true;
        const std::string key = KeyOfCell(ini, section, cell);
        if (key == SettingsRecord::kFieldNames[SettingsRecord::kDynTimeHigh]) {
            ini.setInt(section, key,
                       SettingsRecord::dynTimeOf(device.cell(SettingsRecord::kDynTimeHigh),
                                                 device.cell(SettingsRecord::kDynTimeLow)));
        } else {
            ini.setInt(section, key, device.cell(cell));
        }
    }
    for (int speed = 0; speed < 3; ++speed) {
        if (device.reference(speed) == before.references[static_cast<std::size_t>(speed)]) continue;
        changed = true;
        ini.setInt(section, "reference" + std::to_string(speed), device.reference(speed));
    }
    return changed;
}

}  // namespace

std::string DefaultBenchStateFile() {
    fs::path folder;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        folder = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = fs::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return (folder / "zazodur" / "bench.ini").string();
}

bool KeepBenchMemory(SimFtdi& bench, const std::string& path, std::string& warning) {
    std::error_code missing;
    const bool exists = fs::exists(path, missing);
    IniFile ini;
    BenchConfig before;
    std::string error;
    if (exists ? !ini.load(path, error) || !LoadBenchFile(path, before, error)
               : !ParseBenchText(kNewStateText, before, error)) {
        warning = Tr("Der Speicher des simulierten Geräts bleibt ungesichert: %s", error);
        return false;
    }
    if (!exists) ini.parse(kNewStateText);

    bool changed = false;
    const std::size_t count = std::min(bench.adapterCount(), before.adapters.size());
    for (std::size_t i = 0; i < count; ++i) {
        SimDevice* device = bench.adapter(i).device();
        if (!device || !before.adapters[i].device) continue;
        changed |=
            KeepDevice(ini, "device" + std::to_string(i + 1), *device, *before.adapters[i].device);
    }
    if (!changed) return true;
    std::error_code failure;
    if (!exists) fs::create_directories(fs::path(path).parent_path(), failure);
    if (!ini.save(path, error)) {
        warning = Tr("Der Speicher des simulierten Geräts bleibt ungesichert: %s", error);
        return false;
    }
    return true;
}

}  // namespace zaz

#include "backends/sim/bench_keep.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <system_error>

#include "backends/sim/bench_config.h"
#include "core/files/ini_file.h"
#include "core/platform/utf8_path.h"
#include "core/platform/user_folders.h"
#include "core/settings/device_cells.h"
#include "core/settings/settings_record.h"
#include "core/text/translate.h"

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

// A counter cell's value as a count: an erased cell counts none.
int CountIn(std::uint8_t value) { return value == cells::kErased ? 0 : value; }

// The counters of calibrations and updates merge as events: runs at the same
// time each add what they counted, up to the device's own stop at 254.
void KeepCounter(IniFile& ini, const std::string& section, int cell, int events,
                 const DeviceConfig& now) {
    constexpr int kCounterStop = 0xFE;
    const int merged =
        std::min(kCounterStop, CountIn(now.cells[static_cast<std::size_t>(cell)]) + events);
    ini.setInt(section, KeyOfCell(ini, section, cell), merged);
}

bool InBootloader(const SimDevice& device) { return device.mode() == SimDevice::Mode::Bootloader; }

// The events the device counted in this run, by counter cell.
int CountedEvents(SimDevice& device, int cell) {
    return cell == cells::kCalibrationCount ? device.countedCalibrations()
           : cell == cells::kUpdateCount    ? device.countedUpdates()
                                            : 0;
}

// The changes of one device since the start of the run, set as keys over
// what the file holds now (`now`), so that cells another run changed
// meanwhile stay as that run left them.
void KeepDevice(IniFile& ini, const std::string& section, SimDevice& device,
                const DeviceMemory& atStart, const DeviceConfig& now) {
    const auto changed = [&](int cell) {
        return device.cell(cell) != atStart.cells[static_cast<std::size_t>(cell)];
    };
    const auto current = [&](int cell) {
        return changed(cell) ? device.cell(cell) : now.cells[static_cast<std::size_t>(cell)];
    };
    for (int cell = 0; cell < 256; ++cell) {
        if (const int events = CountedEvents(device, cell); events > 0) {
            KeepCounter(ini, section, cell, events, now);
            continue;
        }
        if (!changed(cell)) continue;
        const std::string key = KeyOfCell(ini, section, cell);
        if (key == SettingsRecord::kFieldNames[SettingsRecord::kDynTimeHigh]) {
            ini.setInt(section, key,
                       SettingsRecord::dynTimeOf(current(SettingsRecord::kDynTimeHigh),
                                                 current(SettingsRecord::kDynTimeLow)));
        } else {
            ini.setInt(section, key, device.cell(cell));
        }
    }
    for (int speed = 0; speed < 3; ++speed) {
        if (device.reference(speed) == atStart.references[static_cast<std::size_t>(speed)]) {
            continue;
        }
        ini.setInt(section, "reference" + std::to_string(speed), device.reference(speed));
    }
    // A completed update changes the version the device reports; one that
    // did not complete leaves it waiting in its bootloader.
    if (device.firmwareVersion() != atStart.firmware) {
        ini.setInt(section, "firmware", device.firmwareVersion());
    }
    if (InBootloader(device) != atStart.inBootloader) {
        ini.set(section, "in_bootloader", InBootloader(device) ? "yes" : "no");
    }
}

bool DeviceChanged(SimDevice& device, const DeviceMemory& atStart) {
    if (device.countedCalibrations() > 0 || device.countedUpdates() > 0) return true;
    if (device.firmwareVersion() != atStart.firmware) return true;
    if (InBootloader(device) != atStart.inBootloader) return true;
    for (int cell = 0; cell < 256; ++cell) {
        if (device.cell(cell) != atStart.cells[static_cast<std::size_t>(cell)]) return true;
    }
    for (int speed = 0; speed < 3; ++speed) {
        if (device.reference(speed) != atStart.references[static_cast<std::size_t>(speed)]) {
            return true;
        }
    }
    return false;
}

// ".NAME.lock" beside the file; a name too long for that is shortened and
// told apart by a hash of the whole name.
fs::path LockFileFor(const fs::path& file) {
    constexpr std::size_t kMaxName = 255;
    const std::string name = PathToUtf8(file.filename());
    std::string lock = "." + name + ".lock";
    if (lock.size() > kMaxName) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string>{}(name));
        lock = "." + name.substr(0, 200) + hash + ".lock";
    }
    return file.parent_path() / PathFromUtf8(lock);
}

// Reads the file as it is now (or the text of a new state file), applies this
// run's changes and saves it when its text changed.
bool WriteBack(SimFtdi& bench, const BenchMemory& atStart, const std::string& path,
               std::string& error) {
    std::error_code missing;
    const bool exists = fs::exists(PathFromUtf8(path), missing);
    IniFile ini;
    BenchConfig now;
    if (exists ? !ini.load(path, error) || !LoadBenchFile(path, now, error)
               : !ParseBenchText(kNewStateText, now, error)) {
        return false;
    }
    if (!exists) ini.parse(kNewStateText);
    const std::string before = ini.text();
    const std::size_t count =
        std::min({bench.adapterCount(), atStart.devices.size(), now.adapters.size()});
    for (std::size_t i = 0; i < count; ++i) {
        SimDevice* device = bench.adapter(i).device();
        if (!device || !atStart.devices[i] || !now.adapters[i].device) continue;
        if (!DeviceChanged(*device, *atStart.devices[i])) continue;
        KeepDevice(ini, "device" + std::to_string(i + 1), *device, *atStart.devices[i],
                   *now.adapters[i].device);
    }
    if (exists && ini.text() == before) return true;
    if (ini.bytes().size() > kMaxBenchFileBytes) {
        error =
            Tr("die Datei würde größer als %d KiB, und ein Prüfplatz dieser Größe lässt "
               "sich nicht mehr lesen",
               static_cast<int>(kMaxBenchFileBytes / 1024));
        return false;
    }
    return ini.save(path, error);
}

// The bench file by the name every run gives it, so all lock the same file.
fs::path BenchFileFor(const std::string& path) {
    std::error_code failure;
    fs::path file = fs::weakly_canonical(PathFromUtf8(path), failure);
    return failure ? PathFromUtf8(path) : file;
}

}  // namespace

BenchMemory BenchMemoryOf(SimFtdi& bench) {
    BenchMemory memory;
    for (std::size_t i = 0; i < bench.adapterCount(); ++i) {
        SimDevice* device = bench.adapter(i).device();
        if (!device) {
            memory.devices.emplace_back();
            continue;
        }
        DeviceMemory& kept = memory.devices.emplace_back().emplace();
        for (int cell = 0; cell < 256; ++cell) {
            kept.cells[static_cast<std::size_t>(cell)] = device->cell(cell);
        }
        for (int speed = 0; speed < 3; ++speed) {
            kept.references[static_cast<std::size_t>(speed)] = device->reference(speed);
        }
        kept.firmware = device->firmwareVersion();
        kept.inBootloader = InBootloader(*device);
    }
    return memory;
}

std::string DefaultBenchStateFile() {
    const std::string folder = UserStateFolder();
    if (folder.empty()) return {};
    return PathToUtf8(PathFromUtf8(folder) / "zazodur" / "bench.ini");
}

LockWait BenchLockWait(const std::string& path, std::chrono::milliseconds bound,
                       std::function<void(const std::string&)> say,
                       std::function<int()> stopSignal) {
    LockWait wait;
    wait.bound = bound;
    wait.stopSignal = std::move(stopSignal);
    if (say) {
        const long seconds = static_cast<long>((bound.count() + 999) / 1000);
        wait.onLongWait = [path, seconds, say = std::move(say)](long holder) {
            say(holder != 0
                    ? Tr("Ein anderer Lauf (Prozess %ld) hält den Prüfplatz %s; dieser Lauf "
                         "wartet bis zu %ld s darauf.",
                         holder, path, seconds)
                    : Tr("Ein anderer Lauf hält den Prüfplatz %s; dieser Lauf wartet bis zu %ld s "
                         "darauf.",
                         path, seconds));
        };
    }
    return wait;
}

bool LoadBenchFileInTurn(const std::string& path, BenchConfig& bench, std::string& error,
                         [[maybe_unused]] const LockWait& wait) {
#ifdef _WIN32
    FileLock lock;
    std::string unlocked;
    int signal = 0;
    // Without a lock file (a folder this user may not write) nobody writes
    // the bench back there either, and the read goes ahead alone; so it does
    // when the wait ends unanswered.
    (void)lock.take(PathToUtf8(LockFileFor(BenchFileFor(path))), wait, unlocked, signal);
#endif
    return LoadBenchFile(path, bench, error);
}

bool KeepBenchMemory(SimFtdi& bench, const BenchMemory& atStart, const std::string& path,
                     std::string& error, const LockWait& wait, int* stoppedBy) {
    bool changed = false;
    const std::size_t count = std::min(bench.adapterCount(), atStart.devices.size());
    for (std::size_t i = 0; i < count && !changed; ++i) {
        SimDevice* device = bench.adapter(i).device();
        changed = device && atStart.devices[i] && DeviceChanged(*device, *atStart.devices[i]);
    }
    if (!changed) return true;

    const fs::path file = BenchFileFor(path);
    std::error_code failure;
    fs::create_directories(file.parent_path(), failure);
    std::string reason;
    FileLock lock;
    int signal = 0;
    switch (lock.take(PathToUtf8(LockFileFor(file)), wait, reason, signal)) {
        case LockOutcome::kTaken:
            if (WriteBack(bench, atStart, path, reason)) return true;
            break;
        case LockOutcome::kFailed:
            break;
        case LockOutcome::kTimedOut:
            error =
                Tr("Ein anderer Lauf hält den Prüfplatz %s noch immer; die Änderungen dieses "
                   "Laufs am Gerät wurden nicht in die Prüfplatzdatei geschrieben.",
                   path);
            return false;
        case LockOutcome::kStopped:
            if (stoppedBy) *stoppedBy = signal;
            error =
                Tr("Das Warten auf den Prüfplatz %s wurde durch ein Signal beendet; die "
                   "Änderungen dieses Laufs am Gerät wurden nicht in die Prüfplatzdatei "
                   "geschrieben.",
                   path);
            return false;
    }
    error = Tr("Der Speicher des simulierten Geräts bleibt ungesichert: %s", reason);
    return false;
}

}  // namespace zaz

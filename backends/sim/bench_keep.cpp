#include "backends/sim/bench_keep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
}

bool DeviceChanged(SimDevice& device, const DeviceMemory& atStart) {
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
    const std::string name = file.filename().string();
    std::string lock = "." + name + ".lock";
    if (lock.size() > kMaxName) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016zx", std::hash<std::string>{}(name));
        lock = "." + name.substr(0, 200) + hash + ".lock";
    }
    return file.parent_path() / lock;
}

// Holds an exclusive lock on the lock file while it lives.
class BenchLock {
public:
    bool take(const fs::path& file, std::string& reason) {
        const fs::path lock = LockFileFor(file);
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int createError = errno;
        // A lock file that exists but is not ours to write still locks.
        if (fd_ < 0 && createError == EACCES) {
            fd_ = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd_ < 0) {
            reason = Tr("Sperrdatei %s: %s", lock.string(), std::strerror(createError));
            return false;
        }
        int result = 0;
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            reason = lock.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    ~BenchLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// Reads the file as it is now (or the text of a new state file), applies this
// run's changes and saves it when its text changed.
bool WriteBack(SimFtdi& bench, const BenchMemory& atStart, const std::string& path,
               std::string& error) {
    std::error_code missing;
    const bool exists = fs::exists(path, missing);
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
    return ini.save(path, error);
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
    }
    return memory;
}

bool KeepBenchMemory(SimFtdi& bench, const BenchMemory& atStart, const std::string& path,
                     std::string& error) {
    bool changed = false;
    const std::size_t count = std::min(bench.adapterCount(), atStart.devices.size());
    for (std::size_t i = 0; i < count && !changed; ++i) {
        SimDevice* device = bench.adapter(i).device();
        changed = device && atStart.devices[i] && DeviceChanged(*device, *atStart.devices[i]);
    }
    if (!changed) return true;

    std::error_code failure;
    fs::path file = fs::weakly_canonical(fs::path(path), failure);
    if (failure) file = path;
    fs::create_directories(file.parent_path(), failure);
    std::string reason;
    BenchLock lock;
    if (!lock.take(file, reason) || !WriteBack(bench, atStart, path, reason)) {
        error = Tr("Der Speicher des simulierten Geräts bleibt ungesichert: %s", reason);
        return false;
    }
    return true;
}

}  // namespace zaz

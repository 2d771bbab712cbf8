// Reading a bench file into a BenchConfig. The reader is strict: a line it
// cannot place, an unknown or repeated section or key, or a value out of
// range is an error that names the line, because a trainer's typing mistake
// must not silently give another bench. Reading is linear in the file size.
#include <algorithm>
#include <cctype>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "backends/sim/bench_config.h"
#include "core/files/ini_file.h"
#include "core/files/text_file.h"
#include "core/link/chip_id.h"
#include "core/settings/settings_record.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using BenchKey = IniFile::StrictKey;
using BenchSection = IniFile::StrictSection;

std::string LineError(int line, const std::string& what) { return IniFile::lineError(line, what); }

// ---- Typed values ----

// Reads the values of one section and remembers which keys it used, so that
// the rest can be reported as unknown. Keeps the first error only.
class SectionReader {
public:
    // Names are indexed lower-cased, so lookups ignore case. If the same name reaches here twice,
    // emplace keeps the first index; the second entry is never marked used, and finish reports it
    // as unknown.
    SectionReader(const BenchSection& section, std::string& error)
        : section_(section), used_(section.keys.size(), false), error_(error) {
        index_.reserve(section.keys.size());
        for (std::size_t i = 0; i < section.keys.size(); ++i) {
            index_.emplace(Lower(section.keys[i].name), i);
        }
    }

    bool has(std::string_view key) { return find(key) != nullptr; }

    // A missing key leaves the target as it is, so callers preset defaults. A bad or out-of-range
    // value records an error and also leaves it: with min 0 and max 255, "300" fails and the field
    // keeps its value.
    template <typename T>
    void number(std::string_view key, T& target, std::int64_t min, std::int64_t max) {
        const BenchKey* found = find(key);
        if (!found) return;
        const auto value = IniFile::parseInteger(found->value);
        if (!value || *value < min || *value > max) {
            fail(*found, Tr("%s: \"%s\" ist keine Zahl von %lld bis %lld", found->name,
                            found->value, min, max));
            return;
        }
        target = static_cast<T>(*value);
    }

    void flag(std::string_view key, bool& target) {
        const BenchKey* found = find(key);
        if (!found) return;
        const std::string text = Lower(found->value);
        // Compared after lower-casing, so "Yes", "ON" and "True" are accepted as well.
        if (text == "yes" || text == "true" || text == "on" || text == "1") {
            target = true;
        } else if (text == "no" || text == "false" || text == "off" || text == "0") {
            target = false;
        } else {
            fail(*found, Tr("%s: \"%s\" ist weder yes noch no", found->name, found->value));
        }
    }

    void text(std::string_view key, std::string& target) {
        // The value is taken as written, including an empty one; there is nothing to reject.
        if (const BenchKey* found = find(key)) target = std::string(found->value);
    }

    // The key's entry (marked as used), or null.
    const BenchKey* find(std::string_view key) {
        // The name is noted even when the key is absent. AddKeysAskedBy relies on this to learn,
        // from an empty section, every name a reader asks for.
        if (asked_) asked_->emplace_back(key);
        const auto found = index_.find(Lower(key));
        if (found == index_.end()) return nullptr;
        // A key counts as used as soon as it is looked up, not when its value parses. A bad value
        // is therefore reported by its own message and never also as unknown.
        used_[found->second] = true;
        return &section_.keys[found->second];
    }

    const std::vector<BenchKey>& keys() const { return section_.keys; }

    // From now on notes every key name that a reader asks for in `asked`.
    void noteAskedKeys(std::vector<std::string>& asked) { asked_ = &asked; }

    void fail(const BenchKey& key, const std::string& message) { fail(key.line, message); }
    void fail(const std::string& message) { fail(section_.line, message); }
    // Only the first message is kept, so the error names the earliest problem in reading order,
    // which need not be the earliest line of the file.
    void fail(int line, const std::string& message) {
        if (error_.empty()) {
            error_ = LineError(line, "[" + std::string(section_.name) + "] " + message);
        }
    }

    // Reports the first key that no reader asked for.
    void finish() {
        // Runs over the keys in section order, so the unknown key reported is the first unused one
        // in the file, unless an error is already stored.
        for (std::size_t i = 0; i < used_.size(); ++i) {
            if (!used_[i]) {
                fail(section_.keys[i], Tr("unbekannter Schlüssel \"%s\"", section_.keys[i].name));
            }
        }
    }

private:
    const BenchSection& section_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-case name -> keys[i]
    std::vector<bool> used_;
    std::string& error_;
    std::vector<std::string>* asked_ = nullptr;
};

// ---- Key tables ----

// Where a key's value goes: text, yes/no, or a number of the field's type.
using KeyTarget = std::variant<std::string*, bool*, std::uint8_t*, std::uint16_t*, std::uint32_t*,
                               int*, std::int64_t*>;

// One key of a section: its name, the field of `Config` it sets, and for a
// number the range it must lie in.
template <typename Config>
struct KeyRow {
    const char* key;
    KeyTarget (*target)(Config&);
    // The range is read only for numeric fields; text and yes/no rows leave it at 0.
    std::int64_t min = 0;
    std::int64_t max = 0;
};

template <typename Config, std::size_t N>
void ReadKeys(SectionReader& in, const KeyRow<Config> (&rows)[N], Config& config) {
    for (const KeyRow<Config>& row : rows) {
        // The pointer type held in the variant picks the reader at compile time: string goes to
        // text, bool to flag, and every integer type to number with the row's range.
        std::visit(
            [&](auto* field) {
                using Field = std::remove_pointer_t<decltype(field)>;
                if constexpr (std::is_same_v<Field, std::string>) {
                    in.text(row.key, *field);
                } else if constexpr (std::is_same_v<Field, bool>) {
                    in.flag(row.key, *field);
                } else {
                    in.number(row.key, *field, row.min, row.max);
                }
            },
            row.target(config));
    }
}

// ---- Adapter sections ----

std::string DescriptionForType(std::uint32_t type) {
    if (type == 5) return "FT232R USB UART";
    if (type == 9) return "FT230X Basic UART";
    return "USB Serial Converter";
}

// One row per key of [adapterN]; the rules between keys follow in ReadAdapter.
const KeyRow<AdapterConfig> kAdapterKeys[] = {
    {"serial", [](AdapterConfig& a) -> KeyTarget { return &a.serialNumber; }},
    {"busy", [](AdapterConfig& a) -> KeyTarget { return &a.faults.busy; }},
    {"vanish_after_calls", [](AdapterConfig& a) -> KeyTarget { return &a.faults.vanishAfterCalls; },
     0, 1000000000},
    {"eeprom_fails", [](AdapterConfig& a) -> KeyTarget { return &a.faults.eepromFails; }},
};

// All three keys are looked up before any value is read. The conflict checks then see every one,
// and each is marked used, so none is also reported as unknown.
void ReadPortId(SectionReader& in, AdapterConfig& adapter) {
    const BenchKey* portIdKey = in.find("port_id");
    const BenchKey* key43 = in.find("eeprom43");
    const BenchKey* key44 = in.find("eeprom44");
    // Points at whichever word key is present, preferring eeprom43, so the error names a line that
    // exists.
    const BenchKey* word = key43 ? key43 : key44;
    if (portIdKey && word) {
        in.fail(*word, Tr("entweder port_id oder eeprom43 und eeprom44, nicht beides"));
    } else if (word && !(key43 && key44)) {
        in.fail(*word, Tr("eeprom43 und eeprom44 gehören zusammen"));
    }
    const bool hasPortId = portIdKey != nullptr;
    std::uint32_t portId = 0;
    // Read into a local because number leaves its target alone when the key is absent. Only an
    // actual port_id replaces the default words with derived ones.
    in.number("port_id", portId, 0, 0xFFFFFFFF);
    if (hasPortId) {
        const ChipIdWords words = EepromWordsForPortId(portId);
        adapter.eeprom43 = words.word43;
        adapter.eeprom44 = words.word44;
    }
    // Read after the derived words, so explicit words win. When both are given, the error above is
    // already recorded and the result is discarded anyway.
    in.number("eeprom43", adapter.eeprom43, 0, 0xFFFF);
    in.number("eeprom44", adapter.eeprom44, 0, 0xFFFF);
}

AdapterConfig ReadAdapter(SectionReader& in, int position) {
    // Each adapter's default port-ID is kDefaultPortId plus its zero-based position: [adapter3]
    // defaults to 3141592655. Six-digit section numbers keep this below 2^32.
    AdapterConfig adapter = DefaultAdapter(kDefaultPortId + static_cast<std::uint32_t>(position));
    // Type is read first so the default description follows it; an explicit description key then
    // replaces that default.
    in.number("type", adapter.type, 0, 0xFFFFFFFF);
    adapter.description = DescriptionForType(adapter.type);
    in.text("description", adapter.description);
    ReadPortId(in, adapter);
    ReadKeys(in, kAdapterKeys, adapter);
    return adapter;
}

// ---- Device sections ----

// One row per key of [deviceN], read in this order; `kind`, the measurement
// values, the settings names and `cell.A` follow in ReadDevice, since their
// order matters.
const KeyRow<DeviceConfig> kDeviceKeys[] = {
    {"firmware", [](DeviceConfig& d) -> KeyTarget { return &d.firmwareVersion; }, 0, 255},
    {"firmware_after_update", [](DeviceConfig& d) -> KeyTarget { return &d.firmwareAfterUpdate; },
     0, 255},
    {"in_bootloader", [](DeviceConfig& d) -> KeyTarget { return &d.inBootloader; }},
    {"device_id", [](DeviceConfig& d) -> KeyTarget { return &d.deviceId; }, 0, 0xFFFF},
    {"required_version", [](DeviceConfig& d) -> KeyTarget { return &d.requiredVersion; }, 0, 255},
    {"reference0", [](DeviceConfig& d) -> KeyTarget { return &d.references[0]; }, 0, 0xFFFF},
    {"reference1", [](DeviceConfig& d) -> KeyTarget { return &d.references[1]; }, 0, 0xFFFF},
    {"reference2", [](DeviceConfig& d) -> KeyTarget { return &d.references[2]; }, 0, 0xFFFF},
    {"calibration0", [](DeviceConfig& d) -> KeyTarget { return &d.calibrationValues[0]; }, 0,
     0xFFFF},
    {"calibration1", [](DeviceConfig& d) -> KeyTarget { return &d.calibrationValues[1]; }, 0,
     0xFFFF},
    {"calibration2", [](DeviceConfig& d) -> KeyTarget { return &d.calibrationValues[2]; }, 0,
     0xFFFF},
    {"counter", [](DeviceConfig& d) -> KeyTarget { return &d.counter; }, 0, 0xFFFFFFFF},
    {"status", [](DeviceConfig& d) -> KeyTarget { return &d.status; }, 0, 255},
    {"reply_delay_us", [](DeviceConfig& d) -> KeyTarget { return &d.replyDelayUs; }, 0, 1000000},
    {"silent", [](DeviceConfig& d) -> KeyTarget { return &d.faults.silent; }},
    {"touch_every_reads", [](DeviceConfig& d) -> KeyTarget { return &d.touchEveryReads; }, 0,
     1000000},
    {"measure_fails0", [](DeviceConfig& d) -> KeyTarget { return &d.faults.measureFails[0]; }},
    {"measure_fails1", [](DeviceConfig& d) -> KeyTarget { return &d.faults.measureFails[1]; }},
    {"measure_fails2", [](DeviceConfig& d) -> KeyTarget { return &d.faults.measureFails[2]; }},
    {"bad_check_replies", [](DeviceConfig& d) -> KeyTarget { return &d.faults.badCheckReplies; }, 0,
     1000000000},
    {"boot_no_handshake_answer",
     [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.noHandshakeAnswer; }},
    {"boot_faulty_block",
     [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.faultyBlock; }, 0, 0xFFFF},
    {"boot_faulty_answers",
     [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.faultyAnswers; }, 0, 1000000},
    {"boot_odd_answer_block",
     [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.oddAnswerBlock; }, 0, 0xFFFF},
    {"boot_odd_answer", [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.oddAnswer; },
     0, 255},
    {"boot_silent_after_blocks",
     [](DeviceConfig& d) -> KeyTarget { return &d.faults.bootloader.silentAfterBlocks; }, 0,
     0xFFFF},
};

// Must run before ReadMeasurements, which rejects measurement keys on a sensitivity device.
// Zeroing the measurements drops DefaultDevice's values. Without the key the device stays a
// measuring one.
void ReadKind(SectionReader& in, DeviceConfig& device) {
    const BenchKey* kind = in.find("kind");
    if (!kind) return;
    const std::string value = Lower(kind->value);
    if (value == "sensitivity") {
        device.sensitivity = true;
        device.measurements = {};
    } else if (value != "measuring") {
        in.fail(*kind, Tr("kind: \"%s\" ist weder measuring noch sensitivity", kind->value));
    }
}

void ReadMeasurements(SectionReader& in, DeviceConfig& device) {
    DeviceMeasurements& m = device.measurements;
    for (const char* key : {"T", "TK", "Temp", "Ton", "Toff"}) {
        // This first pass only looks for forbidden keys. Since find marks each one used, the early
        // return does not leave them to be reported again as unknown.
        if (const BenchKey* found = in.find(key); found && device.sensitivity) {
            in.fail(*found, Tr("ein Empfindlichkeitsgerät hat keine Messwerte (T, TK, Temp, "
                               "Ton, Toff)"));
            return;
        }
    }
    in.number("T", m.t, 0, 0xFFFF);
    in.number("TK", m.tk, 0, 0xFFFF);
    in.number("Temp", m.temp, 0, 0xFFFF);
    in.number("Ton", m.ton, 0, 0xFFFF);
    in.number("Toff", m.toff, 0, 0xFFFF);
}

void ReadSettingsFields(SectionReader& in, DeviceConfig& device) {
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        // The two dyn-time bytes share one key. It is read once, at the high-byte index, as a
        // 16-bit millisecond value that starts from what the cells already hold, so a missing key
        // leaves both bytes unchanged.
        if (i == SettingsRecord::kDynTimeLow) continue;  // shares the key with byte 1
        const std::string_view key = SettingsRecord::kFieldNames[i];
        if (i == SettingsRecord::kDynTimeHigh) {
            std::uint16_t ms = SettingsRecord::dynTimeIn(device.cells);
            in.number(key, ms, 0, 0xFFFF);
            SettingsRecord::setDynTimeIn(device.cells, ms);
        } else {
            in.number(key, device.cells[i], 0, 255);
        }
    }
}

// "cell.A = V", applied after the named settings.
void ReadCellKeys(SectionReader& in, DeviceConfig& device) {
    // Scans the raw keys instead of asking by name, since any of 256 names may appear. The prefix
    // test is lower-cased, so "Cell.7" counts too. A malformed cell name stops the scan after the
    // first error.
    for (const BenchKey& key : in.keys()) {
        if (Lower(key.name).rfind(kBenchCellKeyPrefix, 0) != 0) continue;
        const auto cell =
            IniFile::parseInteger(std::string_view(key.name).substr(kBenchCellKeyPrefix.size()));
        if (!cell || *cell < 0 || *cell > 255) {
            in.fail(key, Tr("\"%s\": die Zellen heißen cell.0 bis cell.255", key.name));
            return;
        }
        // number looks the key up by its own name, which marks it used. Because this runs after
        // ReadSettingsFields, cell.0 to cell.15 override named settings that cover the same bytes.
        in.number(key.name, device.cells[static_cast<std::size_t>(*cell)], 0, 255);
    }
}

void ReadStuckCells(SectionReader& in, DeviceConfig& device) {
    const BenchKey* key = in.find("stuck_cells");
    if (!key) return;
    std::string list(key->value);
    // Commas and spaces both separate items, and empty items from doubled separators are skipped:
    // "3, 7,,9" marks cells 3, 7 and 9.
    std::ranges::replace(list, ',', ' ');
    std::size_t at = 0;
    while (at < list.size()) {
        // On the last item find returns npos; min clamps it to the list's end, and the following
        // at = end + 1 then ends the loop.
        const std::size_t end = std::min(list.find(' ', at), list.size());
        const std::string item = list.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        const auto cell = IniFile::parseInteger(item);
        if (!cell || *cell < 0 || *cell > 255) {
            in.fail(*key, Tr("stuck_cells: \"%s\" ist keine Zelle von 0 bis 255", item));
            return;
        }
        device.faults.stuckCells[static_cast<std::size_t>(*cell)] = true;
    }
}

// The order matters: defaults, then kind before the measurements, the table keys, the named
// settings, cell keys overwriting them, and finally the stuck cells.
DeviceConfig ReadDevice(SectionReader& in) {
    DeviceConfig device = DefaultDevice();
    ReadKind(in, device);
    ReadMeasurements(in, device);
    ReadKeys(in, kDeviceKeys, device);
    ReadSettingsFields(in, device);
    ReadCellKeys(in, device);
    ReadStuckCells(in, device);
    return device;
}

// Adds each name that `read` asks for in an empty section once to `keys`.
template <typename Read>
void AddKeysAskedBy(std::vector<BenchFileKey>& keys, const std::string& section, Read read) {
    // Every find in an empty section returns null, so the read changes no field and records no
    // error; only the asked names are collected.
    const BenchSection empty;
    std::string error;
    SectionReader in(empty, error);
    std::vector<std::string> asked;
    in.noteAskedKeys(asked);
    read(in);
    for (const std::string& key : asked) {
        const auto same = [&](const BenchFileKey& k) {
            return k.section == section && k.name == key;
        };
        // Names are added once each, because some readers ask twice: ReadPortId asks for port_id
        // twice, and ReadMeasurements asks for each measurement name twice.
        if (std::ranges::none_of(keys, same)) keys.push_back({section, key, key});
    }
}

// ---- Sections ----

// "adapter12" gives 12; anything else gives 0.
int SectionNumber(std::string_view name, std::string_view prefix) {
    // Accepts one to six digits after the prefix and no leading zero, with the prefix matched in
    // any case. "Adapter12" gives 12, while "adapter", "adapter0" and "adapter01" give 0, which
    // the caller treats as unknown. Six digits keep the number far from int overflow.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6) return 0;
    if (Lower(name.substr(0, prefix.size())) != prefix || name[prefix.size()] == '0') return 0;
    int number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool ParseBench(const std::vector<BenchSection>& sections, BenchConfig& out, std::string& error) {
    std::vector<const BenchSection*> adapters;
    std::vector<const BenchSection*> devices;
    const auto place = [](std::vector<const BenchSection*>& list, int n, const BenchSection& s) {
        // Section n goes to slot n-1, and the list grows to hold it, so missing numbers remain
        // null slots for the checks below.
        if (list.size() < static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n));
        list[static_cast<std::size_t>(n - 1)] = &s;
    };
    for (const BenchSection& section : sections) {
        if (const int n = SectionNumber(section.name, "adapter")) {
            place(adapters, n, section);
        } else if (const int d = SectionNumber(section.name, "device")) {
            place(devices, d, section);
        } else {
            error = LineError(section.line,
                              Tr("unbekannter Abschnitt [%s]: erwartet sind [adapter1], "
                                 "[adapter2], ... ohne Lücken, jeder wahlweise mit seinem "
                                 "[deviceN]",
                                 section.name));
            return false;
        }
    }
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (adapters[i]) continue;
        // The list only grew to hold a present section, so a non-null entry follows any gap. With
        // [adapter1] and [adapter3], the error is "[adapter3] ohne [adapter2] davor".
        const auto next = std::ranges::find_if(adapters.begin() + static_cast<long>(i),
                                               adapters.end(), [](auto* s) { return s; });
        error = LineError((*next)->line, Tr("[%s] ohne [adapter%d] davor", (*next)->name,
                                            static_cast<int>(i + 1)));
        return false;
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // A device needs the adapter with its own number. Gaps among devices are allowed, since an
        // adapter may have no device.
        if (devices[i] && (i >= adapters.size())) {
            error = LineError(devices[i]->line, Tr("[%s] ohne [adapter%d]", devices[i]->name,
                                                   static_cast<int>(i + 1)));
            return false;
        }
    }

    BenchConfig bench;
    // Stops at the first error. Each adapter is read and finished before its device, so an
    // adapter's error wins over its device's.
    for (std::size_t i = 0; i < adapters.size() && error.empty(); ++i) {
        SectionReader adapterIn(*adapters[i], error);
        bench.adapters.push_back(ReadAdapter(adapterIn, static_cast<int>(i)));
        adapterIn.finish();
        if (i < devices.size() && devices[i]) {
            SectionReader deviceIn(*devices[i], error);
            bench.adapters.back().device = ReadDevice(deviceIn);
            deviceIn.finish();
        }
    }
    if (!error.empty()) return false;
    // out is assigned only here, so any failure leaves the caller's bench unchanged.
    out = std::move(bench);
    return true;
}

// Takes the text, so that the file's bytes are held once while it is read.
bool ParseBenchText(std::string text, BenchConfig& out, std::string& error) {
    // Cleared first because SectionReader stores a message only into an empty error, and
    // ParseBench fails on any non-empty one. A leftover message would otherwise fail a valid file.
    error.clear();
    IniFile file;
    std::vector<BenchSection> sections;
    return file.parseStrict(std::move(text), sections, error) && ParseBench(sections, out, error);
}

}  // namespace

std::vector<BenchFileKey> BenchFileKeys() {
    std::vector<BenchFileKey> keys;
    AddKeysAskedBy(keys, "adapterN", [](SectionReader& in) { ReadAdapter(in, 0); });
    AddKeysAskedBy(keys, "deviceN", [](SectionReader& in) { ReadDevice(in); });
    // ReadCellKeys finds its keys by their start rather than asking for them.
    const std::string cell(kBenchCellKeyPrefix);
    // "cell.A" stands for all 256 cell names, with "cell." as their common start.
    keys.push_back({"deviceN", cell + "A", cell});
    return keys;
}

bool ParseBenchText(std::string_view text, BenchConfig& out, std::string& error) {
    // Copies the view into a string so the overload that owns the text can move it on.
    return ParseBenchText(std::string(text), out, error);
}

bool LoadBenchFile(const std::string& path, BenchConfig& out, std::string& error) {
    std::string text;
    if (!ReadTextFile(path, kMaxBenchFileBytes, text, error)) {
        // The reader's message is kept and prefixed, so read failures and parse failures stay
        // distinguishable.
        error = Tr("Bench-Datei: %s", error);
        return false;
    }
    if (ParseBenchText(std::move(text), out, error)) return true;
    error = Tr("Bench-Datei %s, %s", path, error);
    return false;
}

}  // namespace zaz

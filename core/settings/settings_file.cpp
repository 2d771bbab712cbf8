/*
 * Moves the settings record and its comment to and from the section "settings" of an INI file.
 * ReadData fills both the record and a SettingsFileNumbers that holds each key's untruncated
 * number and whether the key was named and was an integer. MergeFileOver, ChangedValues and
 * EditFileRecord then work on those numbers to report what a record would send differently from
 * the file. WriteData serves both SaveSettingsFile and SettingsFileText, so a saved file and the
 * printed text hold the same keys in kKeyOrder.
 */
#include "core/settings/settings_file.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/files/ini_file.h"
#include "core/settings/editor_rules.h"
#include "core/settings/settings_fields.h"
#include "core/text/text_encoding.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

constexpr std::string_view kSection = "settings";
constexpr std::string_view kVersionKey = "Version";
constexpr std::string_view kLegendKey = "Legend";
// Written as Version on every save; reading does not check it.
constexpr std::int64_t kFileVersion = 540;
// The comment is read back through a buffer of 2048 characters.
constexpr std::size_t kLegendMaxChars = 2047;

// The record's keys in the order they are written; "DynTime" stands for
// bytes 1 (high) and 2 (low).
constexpr std::array<SettingsRecord::Index, 15> kKeyOrder = {
    SettingsRecord::kOutput,      SettingsRecord::kOn,         SettingsRecord::kOff,
    SettingsRecord::kDynTimeHigh, SettingsRecord::kLed1Logic,  SettingsRecord::kLed2Logic,
    SettingsRecord::kLed3Logic,   SettingsRecord::kVibration,  SettingsRecord::kLed1Bright,
    SettingsRecord::kLed2Bright,  SettingsRecord::kLed3Bright, SettingsRecord::kFlashTime,
    SettingsRecord::kLg1,         SettingsRecord::kLg2,        SettingsRecord::kReaction};

// Puts a key's number into the record: its low 16 bits for DynTime, its
// low 8 bits for any other key.
void SetKey(SettingsRecord& record, std::size_t index, std::int64_t value) {
    if (index == SettingsRecord::kDynTimeHigh) {
        // DynTime 70000 in the file keeps 70000 & 0xFFFF = 4464, stored as bytes 17 and 112.
        record.setDynTime(static_cast<std::uint16_t>(value & 0xFFFF));
    } else {
        // On 300 becomes byte 44 and -1 becomes 255; the untruncated number stays in
        // SettingsFileNumbers for ChangedValues.
        record[index] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

// A missing key or a text that is no integer reads as 0.
SettingsFileData ReadData(const IniFile& ini, SettingsFileNumbers& numbers) {
    SettingsFileData data;
    for (SettingsRecord::Index index : kKeyOrder) {
        const std::string_view key = SettingsRecord::kFieldNames[index];
        numbers.named[index] = ini.has(kSection, key);
        const std::optional<std::int64_t> value =
            numbers.named[index] ? IniFile::parseInteger(ini.get(kSection, key)) : std::nullopt;
        // A missing key and a named key without an integer both give 0 with integer false; only
        // named tells them apart.
        numbers.integer[index] = value.has_value();
        numbers.byIndex[index] = value.value_or(0);
        // kKeyOrder reaches every byte (DynTime covers 1 and 2), so the whole record is set, with
        // missing keys set to 0.
        SetKey(data.record, index, numbers.byIndex[index]);
    }
    data.legend = std::string(Utf8Prefix(ini.get(kSection, kLegendKey), kLegendMaxChars));
    return data;
}

void WriteData(IniFile& ini, const SettingsFileData& data) {
    ini.setInt(kSection, kVersionKey, kFileVersion);
    for (SettingsRecord::Index index : kKeyOrder) {
        const std::int64_t value =
            index == SettingsRecord::kDynTimeHigh ? data.record.dynTime() : data.record[index];
        ini.setInt(kSection, SettingsRecord::kFieldNames[index], value);
    }
    ini.set(kSection, kLegendKey, data.legend);
}

}  // namespace

SettingsFileRead ReadSettingsFile(const std::string& path, SettingsFileData& out,
                                  SettingsFileNumbers* numbers, std::string& error) {
    IniFile ini;
    if (!ini.load(path, error)) return SettingsFileRead::kUnreadable;
    SettingsFileNumbers read;
    // The data is read before the section check, so kNoSettings still fills out, with every key
    // missing and therefore 0.
    out = ReadData(ini, read);
    if (numbers) *numbers = read;
    if (!ini.hasSection(kSection)) {
        error = Tr("%s enthält keine Einstellungen (kein Abschnitt [settings]).", path);
        return SettingsFileRead::kNoSettings;
    }
    return SettingsFileRead::kOk;
}

std::vector<std::string> KeysNotNamed(const SettingsFileNumbers& numbers) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (StartsField(i) && !numbers.named[i]) keys.emplace_back(SettingsRecord::kFieldNames[i]);
    }
    return keys;
}

std::vector<std::string> KeysNotIntegers(const SettingsFileNumbers& numbers) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (StartsField(i) && numbers.named[i] && !numbers.integer[i]) {
            keys.emplace_back(SettingsRecord::kFieldNames[i]);
        }
    }
    return keys;
}

std::vector<std::string> MergeFileOver(SettingsFileData& file, SettingsFileNumbers& numbers,
                                       const SettingsRecord& base) {
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        // Only keys absent from the file take base's value; a named key without an integer keeps
        // 0.
        if (!StartsField(i) || numbers.named[i]) continue;
        // byIndex changes too, so ChangedValues compares the sent value with base's value rather
        // than with 0; named stays false, so the result lists exactly the merged keys.
        numbers.byIndex[i] = FieldValue(base, i);
        SetKey(file.record, i, numbers.byIndex[i]);
    }
    return KeysNotNamed(numbers);
}

std::vector<ChangedValue> ChangedValues(const SettingsFileNumbers& file,
                                        const SettingsRecord& sent) {
    std::vector<ChangedValue> changed;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (i == SettingsRecord::kDynTimeLow) continue;  // part of DynTime
        const int value = i == SettingsRecord::kDynTimeHigh ? sent.dynTime() : sent[i];
        // The file's untruncated number is compared: On 300 sent as 44 gives {On, 300, 44}, while
        // an in-range value the rules keep gives no entry.
        if (file.byIndex[i] != value) {
            changed.push_back({std::string(SettingsRecord::kFieldNames[i]), file.byIndex[i], value,
                               file.named[i]});
        }
    }
    return changed;
}

EditedFileRecord EditFileRecord(const SettingsFileData& file, const SettingsFileNumbers& numbers,
                                bool sensitivityDevice) {
    EditedFileRecord edited;
    // The rules run on the already truncated record, but changed is measured against the file's
    // numbers, so both truncation and rule changes are reported.
    edited.record = editor::ApplyEditorRules(file.record, sensitivityDevice);
    edited.changed = ChangedValues(numbers, edited.record);
    return edited;
}

std::string ChangedValueLine(const ChangedValue& value, ChangedValueUse use) {
    // Only sending merges a file over the device's record.
    if (!value.named) {
        return Tr("%s: %d des Geräts wird als %d gesendet.", value.key, value.inFile, value.sent);
    }
    return use == ChangedValueUse::Sent ? Tr("%s: %d aus der Datei wird als %d gesendet.",
                                             value.key, value.inFile, value.sent)
                                        : Tr("%s: %d aus der Datei wird als %d übernommen.",
                                             value.key, value.inFile, value.sent);
}

bool LoadSettingsFile(const std::string& path, SettingsFileData& out, std::string& error) {
    // kNoSettings counts as loaded here.
    return ReadSettingsFile(path, out, nullptr, error) != SettingsFileRead::kUnreadable;
}

bool SaveSettingsFile(const std::string& path, const SettingsFileData& data, std::string& error) {
    IniFile ini;  // a new file: code page 1252, CR LF
    std::string ignored;
    if (!ini.load(path, ignored)) {
        // Only a file that is not there starts empty; one that exists but
        // cannot be read must not be replaced by a file without its keys.
        if (::access(path.c_str(), F_OK) == 0) {
            error = Tr("nach %s kann nicht geschrieben werden", path) + ": " + ignored;
            return false;
        }
    }
    WriteData(ini, data);
    return ini.save(path, error);
}

std::string SettingsFileText(const SettingsFileData& data) {
    IniFile ini;
    // LF here instead of the CR LF a new file gets on save.
    ini.useCrLf(false);
    WriteData(ini, data);
    return ini.text();
}

}  // namespace zaz

#pragma once
// Settings files: the 16-byte settings record and the comment text in the
// section "settings" of an INI text file that is exchanged with Windows
// machines (code page 1252 or UTF-8, CR LF or LF line ends).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/settings_record.h"

namespace zaz {

struct SettingsFileData {
    SettingsRecord record;
    std::string legend;  // the comment, UTF-8
};

// Each record key's number as the file gives it, before its low bits go
// into the record (0 where the key is missing or holds no integer), whether
// the file names the key and whether its value is an integer; indexed by
// record byte, "DynTime" at byte 1.
struct SettingsFileNumbers {
    std::array<std::int64_t, SettingsRecord::kSize> byIndex{};
    std::array<bool, SettingsRecord::kSize> named{};
    std::array<bool, SettingsRecord::kSize> integer{};
};

// The record keys the file does not name, and those it names with a value
// that is no integer, in the record's byte order ("Version" and "Legend"
// are no record keys).
std::vector<std::string> KeysNotNamed(const SettingsFileNumbers& numbers);
std::vector<std::string> KeysNotIntegers(const SettingsFileNumbers& numbers);

// Gives each key the file does not name the value it has in `base` (the
// record and the number), so that only the file's own keys change `base`;
// the keys stay not named. Returns the keys taken from `base`.
std::vector<std::string> MergeFileOver(SettingsFileData& file, SettingsFileNumbers& numbers,
                                       const SettingsRecord& base);

enum class SettingsFileRead {
    kOk,
    kNoSettings,  // the file reads but has no section "settings"
    kUnreadable,
};

// Loads `path` as LoadSettingsFile does, and tells a file without a section
// "settings" apart (with a translated line naming the file in `error`): the
// data is loaded all the same, as the window loads it, for a caller that
// must not send such a file. `numbers` (when given) receives the file's
// numbers.
SettingsFileRead ReadSettingsFile(const std::string& path, SettingsFileData& out,
                                  SettingsFileNumbers* numbers, std::string& error);

// A record key whose number in the file the record cannot hold as it stands
// (or that the editor's rules changed), with the number in the file and the
// value in `sent`. A key the file does not name has the number of the record
// the file was merged over (see MergeFileOver), or 0.
struct ChangedValue {
    std::string key;
    std::int64_t inFile = 0;
    int sent = 0;
    bool named = true;
};
std::vector<ChangedValue> ChangedValues(const SettingsFileNumbers& file,
                                        const SettingsRecord& sent);

// The record the settings editor makes of a file's record (its ranges and
// steps, the level rule, byte 6 as the device kind reads it), and the keys
// whose number in the file it changed.
struct EditedFileRecord {
    SettingsRecord record;
    std::vector<ChangedValue> changed;
};
EditedFileRecord EditFileRecord(const SettingsFileData& file, const SettingsFileNumbers& numbers,
                                bool sensitivityDevice);

// Where a changed value goes: sent to the device, or taken into the editor.
enum class ChangedValueUse { Sent, Loaded };

// One translated line for a changed value: "LED2Bright: 5 aus der Datei wird
// als 4 gesendet." or "... übernommen."; for a key the file does not name,
// whose value came from the device: "On: 120 des Geräts wird als 119
// gesendet.".
std::string ChangedValueLine(const ChangedValue& value, ChangedValueUse use);

// Loads `path`. A file that reads but has no section "settings" loads a
// zeroed record and an empty comment. A file that cannot be read gives false
// and a translated message naming it in `error`; `out` is left as it was.
bool LoadSettingsFile(const std::string& path, SettingsFileData& out, std::string& error);

// Writes the keys into `path`, keeping other keys, sections, comments, line
// ends and the encoding of an existing file; a new file is written in code
// page 1252 with CR LF. The old file is replaced only by a complete new one;
// on failure `error` holds a translated message naming the file and why.
bool SaveSettingsFile(const std::string& path, const SettingsFileData& data, std::string& error);

// The text a new settings file would hold, UTF-8 with LF line ends (for
// printing).
std::string SettingsFileText(const SettingsFileData& data);

}  // namespace zaz

#pragma once
// Settings files: the 16-byte settings record and the comment text in the
// section "settings" of an INI text file that is exchanged with Windows
// machines (code page 1252 or UTF-8, CR LF or LF line ends).
#include <string>

#include "core/settings/settings_record.h"

namespace zaz {

struct SettingsFileData {
    SettingsRecord record;
    std::string legend;  // the comment, UTF-8
};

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

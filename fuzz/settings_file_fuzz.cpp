// The settings file with any content: what loads must come back with the
// same record and the same text after saving, both into a new file and over
// the loaded file itself (which keeps its other lines and its encoding).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/settings_file.h"
#include "core/text/text_encoding.h"

namespace {

namespace fs = std::filesystem;

fs::path& ScratchFolder() {
    static fs::path folder;
    return folder;
}

void RemoveScratchFolder() {
    std::error_code error;
    if (!ScratchFolder().empty()) fs::remove_all(ScratchFolder(), error);
}

// A legend whose code page 1252 bytes also read as UTF-8 with accents ("Ã¼"
// is "ü" read the wrong way) comes back as that UTF-8 text from a file
// without other clues: files carry no mark of their encoding, so the reader
// has to guess. Known and left alone; such legends are not checked.
bool ReadsBackAsUtf8(const std::string& legend) {
    const std::string bytes = zaz::Utf8ToCp1252(legend);
    for (unsigned char c : bytes) {
        if (c >= 0x80) return zaz::IsValidUtf8(bytes);
    }
    return false;
}

// A new file is written in code page 1252, which holds fewer characters than
// the UTF-8 a legend may have been loaded from.
bool FitsCodePage1252(const std::string& legend) {
    return zaz::Cp1252ToUtf8(zaz::Utf8ToCp1252(legend)) == legend;
}

// Saves `data` to `path` and loads it again: the same record and the same
// text. The writer may tidy the legend (control characters become blanks),
// so a second save must then give exactly what the first one gave.
void RoundTrip(const zaz::SettingsFileData& data, const std::string& path) {
    std::string error;
    zaz::SettingsFileData again;
    if (!zaz::SaveSettingsFile(path, data, error)) __builtin_trap();
    if (!zaz::LoadSettingsFile(path, again, error)) __builtin_trap();
    if (again.record != data.record) __builtin_trap();
    if (zaz::SettingsFileText(again) != zaz::SettingsFileText(data)) __builtin_trap();
    zaz::SettingsFileData third;
    if (!zaz::SaveSettingsFile(path, again, error)) __builtin_trap();
    if (!zaz::LoadSettingsFile(path, third, error)) __builtin_trap();
    if (third.record != again.record || third.legend != again.legend) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Saving syncs the file to disk; in memory (tmpfs) that costs nothing.
    char inMemory[] = "/dev/shm/zazodur-fuzz-settings-XXXXXX";
    char onDisk[] = "/tmp/zazodur-fuzz-settings-XXXXXX";
    const char* pattern = mkdtemp(inMemory);
    if (!pattern) pattern = mkdtemp(onDisk);
    if (!pattern) return 1;
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string loaded = (ScratchFolder() / "loaded.ini").string();
    const std::string fresh = (ScratchFolder() / "fresh.ini").string();
    std::error_code error;
    fs::remove(fresh, error);
    {
        std::ofstream out(loaded, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zaz::SettingsFileData first;
    std::string message;
    if (!zaz::LoadSettingsFile(loaded, first, message)) return 0;
    if (ReadsBackAsUtf8(first.legend)) return 0;
    if (FitsCodePage1252(first.legend)) RoundTrip(first, fresh);
    RoundTrip(first, loaded);
    return 0;
}

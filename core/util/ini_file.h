#pragma once
// The program's INI text reader and writer, behaving like the Windows profile
// functions: section and key names compare case-insensitively, values are
// trimmed, the first of duplicate sections or keys wins. Lines the program
// does not touch (comments, foreign keys and sections) are kept as they were,
// so saving into an existing file changes only the keys that were set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaz {

class IniFile {
public:
    // Reads a file; a missing or unreadable file gives false and a message.
    bool load(const std::string& path, std::string& error);
    // Replaces the contents with `text` (LF or CRLF line ends).
    void parse(std::string_view text);
    // Writes text() to a temporary file beside `path`, then renames it over
    // `path`, so a failed write never leaves a half-written file.
    bool save(const std::string& path, std::string& error) const;
    std::string text() const;

    bool hasSection(std::string_view section) const;
    bool has(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key,
                    std::string_view fallback = {}) const;
    // A value that is missing or is no integer gives `fallback`.
    std::int64_t getInt(std::string_view section, std::string_view key,
                        std::int64_t fallback) const;
    // Replaces the key's value in place, or appends the key to its section
    // (appending the section when it is new).
    void set(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, std::int64_t value);

    // Section names and a section's key names in file order, first spelling.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Decimal with optional sign, or hexadecimal after "0x", "0X" or "$".
    static std::optional<std::int64_t> parseInteger(std::string_view text);

private:
    struct Line {
        std::string raw;    // the line as written, without its line end
        std::string key;    // empty for comments, blank and unparsable lines
        std::string value;  // trimmed
    };
    struct Section {
        std::string name;  // empty for the lines before the first section
        std::vector<Line> lines;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    static const Line* findKey(const Section& section, std::string_view key);

    std::vector<Section> sections_{Section{}};
    bool crlf_ = false;
};

}  // namespace zaz

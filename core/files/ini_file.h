#pragma once
// The program's INI text reader and writer, behaving like the Windows profile
// functions: section and key names compare case-insensitively, values are
// trimmed, the first of duplicate sections or keys wins. Lines the program
// does not touch (comments, foreign keys and sections) are kept byte for byte
// with their own line ends, so saving into an existing file changes only the
// keys that were set.
//
// The text is held as UTF-8. A loaded file that is well-formed UTF-8 with
// other than ASCII characters (or starts with a UTF-8 byte-order mark) is
// written back as UTF-8; any other file, and a new one, in code page 1252.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaz {

class IniFile {
public:
    enum class Encoding { kUtf8, kCp1252, kUtf16Le, kUtf16Be };

    // Reads a regular file of at most `maxBytes` bytes; anything else gives
    // false and a translated message naming the file and why. A file that
    // starts with a UTF-16 byte-order mark (little or big endian) is read as
    // UTF-16 and must be valid UTF-16; any other file must hold no NUL byte,
    // so that a file in an unexpected encoding is refused, not read as empty.
    bool load(const std::string& path, std::string& error,
              std::size_t maxBytes = std::size_t{16} << 20);
    // Replaces the contents with UTF-8 `text` (any mix of LF and CR LF).
    void parse(std::string_view text);

    // A file read by parseStrict(): its sections in file order, each with
    // its keys, names and values trimmed, line numbers counted from 1. The
    // views point into text() and stay valid while the file is unchanged.
    struct StrictKey {
        std::string_view name;
        std::string_view value;
        int line = 0;
    };
    struct StrictSection {
        std::string_view name;
        int line = 0;
        std::vector<StrictKey> keys;
    };
    // Replaces the contents with `text` (UTF-8, with or without its
    // byte-order mark) for a file written by hand that must say exactly one
    // thing: every line is blank, a comment (";" or "#"), a header "[name]"
    // or "key=value" after the first header, in UTF-8 without control
    // characters, and no section or key (in any case) comes twice. The first
    // line that breaks a rule gives false and a translated `error` "Zeile N:
    // ..." (see lineError). Needs time and memory in proportion to the text.
    bool parseStrict(std::string text, std::vector<StrictSection>& sections, std::string& error);
    // "Zeile N: what", the form of the errors of parseStrict, for readers
    // that check the values they find.
    static std::string lineError(int line, const std::string& what);
    // Writes bytes() to a new file beside the target and renames it over the
    // target only when it is complete and on disk, so a failure leaves the old
    // file as it was. A symbolic link is followed to the file it names; an
    // existing file keeps its permissions. `error` says which file and why.
    bool save(const std::string& path, std::string& error) const;
    // The text as UTF-8, and as the bytes a save writes (in the encoding the
    // file was read in, with its byte-order mark).
    const std::string& text() const { return text_; }
    std::string bytes() const;

    Encoding encoding() const { return encoding_; }
    // The line end of lines that set() adds: CR LF unless the text had one.
    void useCrLf(bool crlf);

    bool hasSection(std::string_view section) const;
    bool has(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key,
                    std::string_view fallback = {}) const;
    // A value that is missing or is no integer gives `fallback`.
    std::int64_t getInt(std::string_view section, std::string_view key,
                        std::int64_t fallback) const;
    // Replaces the key's value in place, or appends the key to its section
    // (appending the section when it is new). Line breaks in `value` become
    // blanks, since they would end the line and start another key.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, std::int64_t value);

    // Section names and a section's key names in file order, first spelling.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Decimal with optional sign, or hexadecimal after "0x", "0X" or "$",
    // read by value whatever the number of leading zeros; a number beyond
    // 64 bits is no integer.
    static std::optional<std::int64_t> parseInteger(std::string_view text);

private:
    // The text is kept as one string and searched line by line, so a file
    // needs memory in proportion to its size, however many lines it has.
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;  // one past the section's last line
    };
    std::optional<Range> findSection(std::string_view name) const;

    std::string text_;
    std::string eol_ = "\r\n";
    Encoding encoding_ = Encoding::kCp1252;
    bool byteOrderMark_ = false;
};

}  // namespace zaz

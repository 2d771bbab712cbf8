/*
 * Loads INI text into a list of sections, each a list of lines that keep their raw text and their
 * own line end, and writes it back through ReplaceFileContents. load reads the bytes, strips a
 * UTF-8 byte-order mark, picks UTF-8 or code page 1252 and hands UTF-8 text to parse. text() and
 * bytes() rebuild the file by joining each line's raw text and end, so lines never edited come out
 * unchanged. sections_[0] holds the lines before the first header and every lookup skips it; set
 * edits a line in place or inserts one ended with eol_.
 */
#include "core/util/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/text/translate.h"
#include "core/util/atomic_file.h"
#include "core/util/text_encoding.h"

namespace zaz {
namespace {

// Stripped on load and written back on save only when the file had it; a code page 1252 file never
// gets one.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads a regular file of at most `maxBytes`; a device, FIFO or folder is
// refused without reading, so it can neither block nor grow without end.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string& reason) {
    // O_NONBLOCK lets opening a FIFO that has no writer return at once, and fstat then refuses it
    // before any read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
        ::close(fd);
        return false;
    }
    if (ok && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        reason = Tr("größer als %d Bytes", static_cast<std::uint64_t>(maxBytes));
        ::close(fd);
        return false;
    }
    out.clear();
    char buffer[65536];
    // Skipped when fstat failed, so that failure's errno is what gets reported; a read of 0 bytes
    // ends with success, any other failing read with failure.
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
        if (out.size() > maxBytes) {  // grew while we read
            ::close(fd);
            reason = Tr("größer als %d Bytes", static_cast<std::uint64_t>(maxBytes));
            return false;
        }
    }
    if (!ok) reason = std::strerror(errno);
    ::close(fd);
    return ok;
}

std::string_view Trim(std::string_view text) {
    // Only space, tab, CR and LF count as blank; a form feed or other whitespace stays part of the
    // text.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Gives the digit's value in `base` or -1; 99 marks a character that is no hex digit, so it fails
// every base. In base 10, 'a' gives 10, not below 10, so -1.
int DigitValue(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

// Order is blanks, one optional sign, prefix, digits, with nothing between them. "-0x1F" gives
// base 16, digits "1F", result -31; "0x" alone is too short for the prefix and fails on 'x' in
// base 10; "- 5" fails on the space.
std::optional<std::int64_t> IniFile::parseInteger(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    // 15 hex digits stay below 16^15 = 2^60 and 15 decimal ones below 10^15, both well inside
    // int64; a bare sign or prefix leaves no digits and fails.
    if (text.empty() || text.size() > 15) return std::nullopt;  // no overflow
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                  std::string& error) {
    std::string reason;
    if (ReadRegularFile(path, maxBytes, out, reason)) return true;
    error = Tr("%s kann nicht gelesen werden: %s", path, reason);
    return false;
}

// A byte-order mark, or non-ASCII bytes forming valid UTF-8, means UTF-8; anything else, pure
// ASCII included, is read as code page 1252, converted to UTF-8 here and back on save, so no file
// fails for its encoding.
bool IniFile::load(const std::string& path, std::string& error, std::size_t maxBytes) {
    std::string contents;
    if (!ReadTextFile(path, maxBytes, contents, error)) return false;
    byteOrderMark_ = contents.starts_with(kByteOrderMark);
    if (byteOrderMark_) contents.erase(0, kByteOrderMark.size());
    const bool ascii =
        std::ranges::all_of(contents, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (byteOrderMark_ || (!ascii && IsValidUtf8(contents))) {
        encoding_ = Encoding::kUtf8;
        parse(contents);
    } else {
        encoding_ = Encoding::kCp1252;
        parse(Cp1252ToUtf8(contents));
    }
    return true;
}

void IniFile::parse(std::string_view text) {
    // One unnamed section starts the list; eol_ stays CRLF when the text holds no newline at all.
    sections_.assign(1, Section{});
    eol_ = "\r\n";
    bool eolSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A last line without a newline keeps an empty eol, so text() adds none; a final newline
        // adds no empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        Line line;
        if (end != std::string_view::npos) {
            line.eol = "\n";
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.eol = "\r\n";
            }
            if (!eolSeen) eol_ = line.eol;  // lines added later follow the file's first
            eolSeen = true;
        }
        line.raw = raw;

        const std::string_view trimmed = Trim(raw);
        const std::size_t close = trimmed.find(']');
        // A header needs '[' first and a ']' later; "[ Main ]x" names the section "Main", and the
        // text after ']' survives only in raw. The header becomes the section's first line, which
        // set relies on.
        if (!trimmed.empty() && trimmed.front() == '[' && close != std::string_view::npos) {
            sections_.push_back({std::string(Trim(trimmed.substr(1, close - 1))), {}});
            sections_.back().lines.push_back(std::move(line));
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        // Comment lines never hold a key, even with '='; a line without '=', or "=x", keeps an
        // empty key and lookups pass it by.
        const bool comment = !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
        if (!comment && equals != std::string_view::npos) {
            line.key = Trim(trimmed.substr(0, equals));
            line.value = Trim(trimmed.substr(equals + 1));
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

bool IniFile::save(const std::string& path, std::string& error) const {
    std::string reason;
    if (ReplaceFileContents(path, bytes(), reason)) return true;
    error = Tr("nach %s kann nicht geschrieben werden", path) + ": " + reason;
    return false;
}

void IniFile::useCrLf(bool crlf) { eol_ = crlf ? "\r\n" : "\n"; }

// Sections and lines in their stored order, each line followed by its own end, so an unedited file
// is rebuilt exactly.
std::string IniFile::text() const {
    std::string out;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) out += line.raw + line.eol;
    }
    return out;
}

// Code page 1252 when the file was read as such, otherwise UTF-8 with the byte-order mark restored
// if it was there.
std::string IniFile::bytes() const {
    if (encoding_ == Encoding::kCp1252) return Utf8ToCp1252(text());
    return (byteOrderMark_ ? std::string(kByteOrderMark) : std::string()) + text();
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    // The lines before the first section header belong to no section.
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        // The first section with a matching name wins; a later duplicate is never found.
        if (SameName(sections_[i].name, name)) return &sections_[i];
    }
    return nullptr;
}

const IniFile::Line* IniFile::findKey(const Section& section, std::string_view key) {
    for (const Line& line : section.lines) {
        if (!line.key.empty() && SameName(line.key, key)) return &line;
    }
    return nullptr;
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::has(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    return found && findKey(*found, key);
}

std::string IniFile::get(std::string_view section, std::string_view key,
                         std::string_view fallback) const {
    const Section* found = findSection(section);
    const Line* line = found ? findKey(*found, key) : nullptr;
    return line ? line->value : std::string(fallback);
}

std::int64_t IniFile::getInt(std::string_view section, std::string_view key,
                             std::int64_t fallback) const {
    // A missing key gives fallback without parsing; a value parseInteger rejects, an empty one
    // included, gives fallback too.
    if (!has(section, key)) return fallback;
    return parseInteger(get(section, key)).value_or(fallback);
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    // CR and LF become spaces so a value can never start a new line: "a\nb" is stored as "a b".
    // Trimming matches parse, so get returns exactly what was set.
    std::string flat(value);
    std::ranges::replace(flat, '\r', ' ');
    std::ranges::replace(flat, '\n', ' ');
    const std::string trimmed(Trim(flat));
    Section* found = findSection(section);
    if (!found) {
        // The new section goes after everything, so the file's last line first needs a line end;
        // its header line gets eol_.
        endLastLine();
        sections_.push_back(
            {std::string(section), {{"[" + std::string(section) + "]", eol_, {}, {}}}});
        found = &sections_.back();
    }
    auto& lines = found->lines;
    auto line = std::ranges::find_if(
        lines, [&](const Line& l) { return !l.key.empty() && SameName(l.key, key); });
    if (line != lines.end()) {
        // Only the first matching key changes and keeps its spelling; raw is rebuilt as key=value,
        // losing the old spacing, and later duplicates stay.
        line->value = trimmed;
        line->raw = line->key + "=" + line->value;
        return;
    }
    // After the section's last non-blank line, so blank separators stay last.
    auto at = lines.end();
    while (at != lines.begin() + 1 && Trim((at - 1)->raw).empty()) --at;
    if ((at - 1)->eol.empty()) (at - 1)->eol = eol_;  // it was the file's last line
    lines.insert(at, Line{std::string(key) + "=" + trimmed, eol_, std::string(key), trimmed});
}

// Gives the file's last line a line end, so that a line can follow it.
void IniFile::endLastLine() {
    // Passes over empty sections, such as an empty unnamed first one; only the last line of the
    // last non-empty section can lack an end.
    for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
        if (section->lines.empty()) continue;
        if (section->lines.back().eol.empty()) section->lines.back().eol = eol_;
        return;
    }
}

void IniFile::setInt(std::string_view section, std::string_view key, std::int64_t value) {
    set(section, key, std::to_string(value));
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        const bool seen = std::ranges::any_of(
            names, [&](const std::string& n) { return SameName(n, sections_[i].name); });
        if (!seen) names.push_back(sections_[i].name);
    }
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    const Section* found = findSection(section);
    if (!found) return names;
    for (const Line& line : found->lines) {
        if (line.key.empty()) continue;
        const bool seen =
            std::ranges::any_of(names, [&](const std::string& n) { return SameName(n, line.key); });
        if (!seen) names.push_back(line.key);
    }
    return names;
}

}  // namespace zaz

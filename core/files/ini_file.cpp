/*
 * Keeps a whole INI file as UTF-8 text in text_ and answers every query by scanning that text line
 * by line, so set() edits it in place and leaves comments, blank lines, order and the spelling of
 * untouched entries as they were. load() reads the bytes, DecodeText picks the encoding and mark,
 * and parse() stores the text and chooses the line end for added lines. bytes() turns the text
 * back into that same encoding, and save() writes it with ReplaceFileContents. parseStrict() is
 * the checking path for UTF-8 text: it rejects malformed or repeated entries and also keeps the
 * text for later edits. Section and key names compare without regard to case, byte by byte through
 * std::tolower.
 */
#include "core/files/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "core/files/atomic_file.h"
#include "core/files/text_file.h"
#include "core/text/text_encoding.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

// The marks that DecodeText recognises; bytes() writes the matching one back in front of the
// re-encoded text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Only space, tab, CR and LF count as blanks here, so a line ending "\r\n" trims cleanly whatever
// the locale.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// std::ranges::equal gives false when the lengths differ, so "ab" never matches "abc".
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// 99 is at least any base used here, so a byte that is no digit gives -1 just like a digit too
// large for the base: 'a' gives -1 in base 10 and 10 in base 16.
int DigitValue(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// One line of the text: [begin, contentEnd) without its line end, next the
// start of the following line.
struct LineAt {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t next = 0;
};

// Example: in "a=1\r\nb" the line from 0 has contentEnd 3, dropping the CR, and next 5. The last
// line without a line end gets next == text.size(), which ends every scanning loop.
LineAt LineStartingAt(const std::string& text, std::size_t begin) {
    const std::size_t newline = text.find('\n', begin);
    if (newline == std::string::npos) return {begin, text.size(), text.size()};
    const std::size_t contentEnd =
        newline > begin && text[newline - 1] == '\r' ? newline - 1 : newline;
    return {begin, contentEnd, newline + 1};
}

// The section name of a header line "[name]", if the line is one.
std::optional<std::string_view> HeaderName(std::string_view line) {
    // The name lies between '[' and the first ']'; anything after it is ignored, so "[a] ; note"
    // names "a". "[]" counts as a header with an empty name.
    const std::string_view trimmed = Trim(line);
    const std::size_t close = trimmed.find(']');
    if (trimmed.empty() || trimmed.front() != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and value of a line "key=value"; comments and other lines have none.
std::optional<KeyLine> KeyOf(std::string_view line) {
    // The value starts after the first '=', so "a = b=c" gives key "a" and value "b=c".
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(trimmed.substr(0, equals));
    if (key.empty()) return std::nullopt;
    return KeyLine{key, Trim(trimmed.substr(equals + 1))};
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Text without control characters other than tab and CR.
bool IsPrintable(std::string_view line) {
    return std::ranges::none_of(line, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\r') || b == 0x7F;
    });
}

// Decodes a file's bytes as the profile functions do: UTF-16 after its
// byte-order mark, else 8-bit text (UTF-8 when it is valid UTF-8 beyond
// ASCII or has the UTF-8 mark, else code page 1252).
bool DecodeText(std::string& contents, std::string& text, IniFile::Encoding& encoding,
                bool& byteOrderMark, std::string& reason) {
    // A UTF-16 mark is checked before the UTF-8 one. Text without a mark that is pure ASCII is
    // filed as code page 1252, which is written back byte for byte the same. contents loses its
    // UTF-8 mark and may be moved from, so the caller must not use it afterwards.
    byteOrderMark = false;
    const bool littleEndian = contents.starts_with(kUtf16LeMark);
    if (littleEndian || contents.starts_with(kUtf16BeMark)) {
        encoding = littleEndian ? IniFile::Encoding::kUtf16Le : IniFile::Encoding::kUtf16Be;
        byteOrderMark = true;
        if (!Utf16ToUtf8(std::string_view(contents).substr(2), !littleEndian, text)) {
            reason = Tr("nach der UTF-16-Markierung folgt kein gültiges UTF-16");
            return false;
        }
    } else {
        byteOrderMark = contents.starts_with(kByteOrderMark);
        if (byteOrderMark) contents.erase(0, kByteOrderMark.size());
        const bool ascii = std::ranges::all_of(
            contents, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (byteOrderMark || (!ascii && IsValidUtf8(contents))) {
            encoding = IniFile::Encoding::kUtf8;
            text = std::move(contents);
        } else {
            encoding = IniFile::Encoding::kCp1252;
            text = Cp1252ToUtf8(contents);
        }
    }
    // The check runs on the decoded text, so it holds for all three encodings alike.
    if (text.find('\0') != std::string::npos) {
        reason = Tr("enthält Nullbytes, ist also keine Textdatei in einer bekannten Codierung");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> IniFile::parseInteger(std::string_view text) {
    // No blanks are skipped after the sign, so "- 5" is rejected. "0x" needs at least one digit
    // after it; "0x" alone stays base 10 and fails on 'x'. "-0x10" gives -16.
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
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        // Example: for "9223372036854775808" the last step has value 922337203685477580 and digit
        // 8, and (INT64_MAX - 8) / 10 is 922337203685477579, so the value is refused. Accepted
        // values run from -INT64_MAX to INT64_MAX.
        if (value > (INT64_MAX - digit) / base) return std::nullopt;  // beyond 64 bits
        value = value * base + digit;
    }
    return negative ? -value : value;
}

bool IniFile::load(const std::string& path, std::string& error, std::size_t maxBytes) {
    std::string contents;
    if (!ReadTextFile(path, maxBytes, contents, error)) return false;
    std::string text;
    Encoding encoding = Encoding::kCp1252;
    bool byteOrderMark = false;
    std::string reason;
    // On any failure nothing has been stored yet, so the object keeps its earlier text, encoding
    // and mark.
    if (!DecodeText(contents, text, encoding, byteOrderMark, reason)) {
        error = Tr("%s kann nicht gelesen werden: %s", path, reason);
        return false;
    }
    contents = std::string();  // give its memory back before the text is kept
    parse(text);
    encoding_ = encoding;
    byteOrderMark_ = byteOrderMark;
    return true;
}

void IniFile::parse(std::string_view text) {
    text_ = std::string(text);
    // Lines added later follow the file's first line end.
    const std::size_t newline = text_.find('\n');
    // Example: "a\nb" gives "\n" and "a\r\nb" gives "\r\n". A text with no line end at all, the
    // empty one included, gets "\r\n".
    eol_ =
        newline == std::string::npos || (newline > 0 && text_[newline - 1] == '\r') ? "\r\n" : "\n";
}

std::string IniFile::lineError(int line, const std::string& what) {
    return Tr("Zeile %d: %s", line, what);
}

bool IniFile::parseStrict(std::string text, std::vector<StrictSection>& sections,
                          std::string& error) {
    sections.clear();
    // The text is taken as UTF-8 whatever it holds, so a later save() writes UTF-8, with the mark
    // only if one was stripped here.
    byteOrderMark_ = text.starts_with(kByteOrderMark);
    if (byteOrderMark_) text.erase(0, kByteOrderMark.size());
    encoding_ = Encoding::kUtf8;
    text_ = std::move(text);
    const std::size_t newline = text_.find('\n');
    eol_ =
        newline == std::string::npos || (newline > 0 && text_[newline - 1] == '\r') ? "\r\n" : "\n";

    std::string_view rest = text_;
    std::unordered_map<std::string, int> sectionLines;  // lower-case name -> line
    std::unordered_map<std::string, int> keyLines;      // of the current section
    // Lines are numbered from 1. A final line end yields no extra empty line, because the loop
    // stops once rest is empty.
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // The check covers the raw line before trimming, so a control byte anywhere in it fails. A
        // CR before the LF passes, and Trim then drops it.
        if (!IsValidUtf8(raw) || !IsPrintable(raw)) {
            error = lineError(number, Tr("kein Text (Steuerzeichen oder ungültiges UTF-8)"));
            return false;
        }
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // When the line does not end in ']' the name is cut with size - 1 only to stay in
            // range; the check below rejects that line anyway. "[" alone gives an empty name and
            // fails too.
            const std::string_view name =
                Trim(line.substr(1, line.back() == ']' ? line.size() - 2 : line.size() - 1));
            if (line.back() != ']' || name.empty() || name.find_first_of("[]") != name.npos) {
                error = lineError(number, Tr("Abschnittskopf ist nicht [Name]: %s", line));
                return false;
            }
            // The map keys are lower-cased names and the values are the first line numbers, so
            // "[A]" after "[a]" fails and the error gives the earlier line.
            const auto [first, fresh] = sectionLines.emplace(Lower(name), number);
            if (!fresh) {
                error = lineError(number, Tr("Abschnitt %s wiederholt (zuerst in Zeile %d)", line,
                                             first->second));
                return false;
            }
            sections.push_back({name, number, {}});
            // Key names need only be unique within one section.
            keyLines.clear();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            error = lineError(number, Tr("weder Abschnitt noch Schlüssel=Wert: %s", line));
            return false;
        }
        if (sections.empty()) {
            error = lineError(number, Tr("Schlüssel vor dem ersten Abschnitt: %s", line));
            return false;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        const auto [first, fresh] = keyLines.emplace(Lower(name), number);
        if (!fresh) {
            error = lineError(
                number, Tr("Schlüssel %s wiederholt (zuerst in Zeile %d)", name, first->second));
            return false;
        }
        sections.back().keys.push_back({name, Trim(line.substr(equals + 1)), number});
    }
    return true;
}

bool IniFile::save(const std::string& path, std::string& error) const {
    std::string reason;
    // The file is replaced through ReplaceFileContents, not written over in place.
    if (ReplaceFileContents(path, bytes(), reason)) return true;
    error = Tr("nach %s kann nicht geschrieben werden", path) + ": " + reason;
    return false;
}

// Only lines added later use this line end; lines already in the text keep theirs.
void IniFile::useCrLf(bool crlf) { eol_ = crlf ? "\r\n" : "\n"; }

std::string IniFile::bytes() const {
    switch (encoding_) {
        case Encoding::kCp1252:
            // Line ends are part of text_, so each encoding writes them back as they stand.
            return Utf8ToCp1252(text_);
        case Encoding::kUtf16Le:
            return std::string(kUtf16LeMark) + Utf8ToUtf16(text_, false);
        case Encoding::kUtf16Be:
            return std::string(kUtf16BeMark) + Utf8ToUtf16(text_, true);
        case Encoding::kUtf8:
            break;
    }
    return (byteOrderMark_ ? std::string(kByteOrderMark) : std::string()) + text_;
}

std::optional<IniFile::Range> IniFile::findSection(std::string_view name) const {
    // The lines before the first section header belong to no section.
    std::optional<Range> found;
    // Only the first section with a matching name is found; keys under a later header of the same
    // name are seen by no method here. The range runs from the line after the header to the next
    // header, or to the end of the text.
    for (std::size_t at = 0; at < text_.size();) {
        const LineAt line = LineStartingAt(text_, at);
        const auto header =
            HeaderName(std::string_view(text_).substr(line.begin, line.contentEnd - line.begin));
        if (header && found && line.begin >= found->begin) {
            found->end = line.begin;
            return found;
        }
        // The end check runs before found is set, so the matching header line itself does not
        // close its own range.
        if (header && !found && SameName(*header, name)) found = Range{line.next, text_.size()};
        at = line.next;
    }
    return found;
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section).has_value();
}

bool IniFile::has(std::string_view section, std::string_view key) const {
    const auto range = findSection(section);
    if (!range) return false;
    for (std::size_t at = range->begin; at < range->end;) {
        const LineAt line = LineStartingAt(text_, at);
        const auto entry =
            KeyOf(std::string_view(text_).substr(line.begin, line.contentEnd - line.begin));
        if (entry && SameName(entry->key, key)) return true;
        at = line.next;
    }
    return false;
}

std::string IniFile::get(std::string_view section, std::string_view key,
                         std::string_view fallback) const {
    const auto range = findSection(section);
    if (!range) return std::string(fallback);
    for (std::size_t at = range->begin; at < range->end;) {
        const LineAt line = LineStartingAt(text_, at);
        const auto entry =
            KeyOf(std::string_view(text_).substr(line.begin, line.contentEnd - line.begin));
        // The first matching key in the section wins. A key with an empty value gives "", not the
        // fallback.
        if (entry && SameName(entry->key, key)) return std::string(entry->value);
        at = line.next;
    }
    return std::string(fallback);
}

std::int64_t IniFile::getInt(std::string_view section, std::string_view key,
                             std::int64_t fallback) const {
    if (!has(section, key)) return fallback;
    // A missing key or text that parseInteger refuses, such as "12abc", gives the fallback.
    return parseInteger(get(section, key)).value_or(fallback);
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    // CR and LF become spaces so that the value cannot break into further lines and turn into new
    // keys or headers.
    std::string flat(value);
    std::ranges::replace(flat, '\r', ' ');
    std::ranges::replace(flat, '\n', ' ');
    const std::string trimmed(Trim(flat));
    auto range = findSection(section);
    // The section name is written as given. The new header ends in eol_, so the empty range just
    // after it starts right after a '\n'.
    if (!range) {
        // A new section at the end; the file's last line gets its line end.
        if (!text_.empty() && text_.back() != '\n') text_ += eol_;
        const std::size_t begin = text_.size();
        text_ += "[" + std::string(section) + "]" + eol_;
        range = Range{begin, text_.size()};
    }
    // The key where it stands, keeping its own spelling; else after the
    // section's last non-blank line, so blank separators stay last.
    std::size_t insertAt = range->begin;
    // This covers a header that is the last line of the file without a line end: for "[a]" the
    // range is {3, 3}, text_[2] is ']', and the added line becomes "\nk=v\n".
    bool lastHasEnd = range->begin > 0 && text_[range->begin - 1] == '\n';
    for (std::size_t at = range->begin; at < range->end;) {
        const LineAt line = LineStartingAt(text_, at);
        const std::string_view content =
            std::string_view(text_).substr(line.begin, line.contentEnd - line.begin);
        const auto entry = KeyOf(content);
        if (entry && SameName(entry->key, key)) {
            // Only the content is replaced, so the line end stays. The line is rebuilt from the
            // trimmed key, so its indentation and the blanks around '=' are dropped.
            text_.replace(line.begin, line.contentEnd - line.begin,
                          std::string(entry->key) + "=" + trimmed);
            return;
        }
        // Comment lines count as non-blank here, so a new key goes after a comment that ends the
        // section.
        if (!Trim(content).empty()) {
            insertAt = line.next;
            lastHasEnd = line.next > line.contentEnd;
        }
        at = line.next;
    }
    std::string added = std::string(key) + "=" + trimmed + eol_;
    // Example: in "[a]\nx=1" with eol_ "\n", set("a", "y", "2") finds insertAt 7 and lastHasEnd
    // false, inserts "\ny=2\n" and gives "[a]\nx=1\ny=2\n".
    if (!lastHasEnd) added = eol_ + added;  // it was the file's last line
    text_.insert(insertAt, added);
}

void IniFile::setInt(std::string_view section, std::string_view key, std::int64_t value) {
    set(section, key, std::to_string(value));
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text_.size();) {
        const LineAt line = LineStartingAt(text_, at);
        const auto header =
            HeaderName(std::string_view(text_).substr(line.begin, line.contentEnd - line.begin));
        // Names are kept in file order with the first spelling seen; a later header differing only
        // in case is skipped.
        if (header && std::ranges::none_of(
                          names, [&](const std::string& n) { return SameName(n, *header); })) {
            names.emplace_back(*header);
        }
        at = line.next;
    }
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    const auto range = findSection(section);
    if (!range) return names;
    for (std::size_t at = range->begin; at < range->end;) {
        const LineAt line = LineStartingAt(text_, at);
        const auto entry =
            KeyOf(std::string_view(text_).substr(line.begin, line.contentEnd - line.begin));
        // Only the keys of the first section with this name are listed, each name once, in the
        // spelling of its first line.
        if (entry && std::ranges::none_of(
                         names, [&](const std::string& n) { return SameName(n, entry->key); })) {
            names.emplace_back(entry->key);
        }
        at = line.next;
    }
    return names;
}

}  // namespace zaz

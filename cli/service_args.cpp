/*
 * Checks the service commands' arguments as text before any device access: bounded numbers, dates,
 * the tester mark and named command options. Digits is the strict parser under the numbers and
 * dates, so signs, spaces, trailing text and overflow all give nullopt instead of a partial value.
 */
#include "cli/service_args.h"

#include <charconv>

#include "core/text/text_encoding.h"

namespace zaz::cli {

namespace {

// The years whose year byte is not 0xFF, which reads as an erased cell.
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2254;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<int> Digits(std::string_view text, int base) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // from_chars reads at most what fits and stops early; `ptr != end` rejects any leftover
    // character, such as "12a".
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Bytes of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

std::optional<int> ParseNumber(const std::string& text, int maximum) {
    const bool hex = text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"));
    const std::optional<int> value =
        hex ? Digits(std::string_view(text).substr(2), 16) : Digits(text, 10);
    // from_chars accepts a leading minus for int, so "-5" or "0x-1" parse and are refused only
    // here.
    if (!value || *value < 0 || *value > maximum) return std::nullopt;
    return value;
}

std::optional<CalendarDate> ParseDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view t(text);
    const auto year = Digits(t.substr(0, 4), 10);
    const auto month = Digits(t.substr(5, 2), 10);
    const auto day = Digits(t.substr(8, 2), 10);
    // Months and days go through Digits, so "2024-02-29" passes, while "2023-02-29" fails because
    // DaysInMonth gives 28.
    if (!year || !month || !day || *year < kFirstYear || *year > kLastYear || *month < 1 ||
        *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
        return std::nullopt;
    }
    return CalendarDate{*year, *month, *day};
}

std::optional<TesterMark> ParseTesterMark(const std::string& utf8) {
    // UTF-8 is checked first so each lead byte's CharLength stays inside the string.
    if (!IsValidUtf8(utf8)) return std::nullopt;
    TesterMark mark{};
    std::size_t at = 0;
    for (std::size_t i = 0; at < utf8.size(); ++i) {
        // Reached only when another character remains after the mark's cells are full; unused
        // cells stay zero from `mark{}`.
        if (i == mark.size()) return std::nullopt;
        const std::size_t length = CharLength(static_cast<unsigned char>(utf8[at]));
        mark[i] = FirstCharToCp1252(std::string_view(utf8).substr(at, length));
        at += length;
    }
    return mark;
}

bool ParseCommandOptions(const CommandArgs& args, std::initializer_list<std::string_view> names,
                         std::vector<std::optional<std::string>>& values) {
    values.assign(names.size(), std::nullopt);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool matched = false;
        std::size_t k = 0;
        for (std::string_view name : names) {
            std::optional<std::string> value;
            // A bare name as the last argument has no value, so it matches nothing and the whole
            // parse fails.
            if (arg == name && i + 1 < args.size()) {
                value = args[++i];
            } else if (arg.size() > name.size() && arg.starts_with(name) &&
                       arg[name.size()] == '=') {
                value = arg.substr(name.size() + 1);
            }
            if (value) {
                if (values[k]) return false;  // given twice
                values[k] = std::move(value);
                matched = true;
                break;
            }
            ++k;
        }
        if (!matched) return false;
    }
    return true;
}

}  // namespace zaz::cli

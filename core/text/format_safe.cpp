// Safe printf-style formatting: a translated text comes from a catalog file,
// so its conversions are checked against the arguments before anything is
// formatted, and every conversion is handed exactly the C type it asks for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/text/translate.h"

namespace zaz {
namespace {

// Kind groups the conversions by the C argument type they consume; argumentFits and
// printConversion both switch on it.
enum class Kind { Signed, Unsigned, Char, Floating, String };
// Mirrors the printf length modifiers as written in the text; BigL is "L".
enum class Length { None, Hh, H, L, Ll, Z, J, T, BigL };

// Widths and precisions beyond this are no sensible message and would only
// make snprintf allocate or fail.
constexpr int kMaxFieldWidth = 1024;

// flagsWidthPrecision and lengthText keep the text exactly as read, so printConversion can rebuild
// the spec. For "%-8.3lu" they are "-8.3" and "l", with conversion 'u'.
struct Conversion {
    std::string flagsWidthPrecision;
    std::string lengthText;
    char conversion = 0;
    Kind kind = Kind::Signed;
    Length length = Length::None;
};

// Literal text, or one conversion when `conversion` is set.
struct Piece {
    std::string literal;
    std::optional<Conversion> conversion;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits into `out`; false when it exceeds kMaxFieldWidth.
bool readNumber(std::string_view text, std::size_t& pos, std::string& out) {
    // The limit is checked after each digit, so "1025" fails at its fourth digit while "1024"
    // passes. No digits at all is accepted and leaves out unchanged.
    int value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        if (value > kMaxFieldWidth) return false;
        out += text[pos++];
    }
    return true;
}

// Two-letter modifiers come before their one-letter prefixes in kLengths, so "hhd" reads as Hh and
// not as H followed by a conversion 'h'. When nothing matches, pos is left alone.
Length readLength(std::string_view text, std::size_t& pos, std::string& out) {
    static constexpr struct {
        std::string_view text;
        Length length;
    } kLengths[] = {{"hh", Length::Hh}, {"h", Length::H}, {"ll", Length::Ll}, {"l", Length::L},
                    {"z", Length::Z},   {"j", Length::J}, {"t", Length::T},   {"L", Length::BigL}};
    for (const auto& entry : kLengths) {
        if (text.substr(pos).starts_with(entry.text)) {
            pos += entry.text.size();
            out = entry.text;
            return entry.length;
        }
    }
    return Length::None;
}

std::optional<Kind> kindOf(char conversion) {
    switch (conversion) {
        case 'd':
        case 'i':
            return Kind::Signed;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return Kind::Unsigned;
        case 'c':
            return Kind::Char;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return Kind::Floating;
        case 's':
            return Kind::String;
        default:
            return std::nullopt;  // %n, %p, %*, %1$ and the like make the text unusable
    }
}

// Floating conversions take only no modifier, l or L; strings take none; integer and char
// conversions take any modifier but L. So "%hhf", "%ls" and "%Ld" each reject the whole text.
bool lengthFits(Kind kind, Length length) {
    switch (kind) {
        case Kind::Floating:
            return length == Length::None || length == Length::L || length == Length::BigL;
        case Kind::String:
            return length == Length::None;
        default:
            return length != Length::BigL;
    }
}

// Parses one conversion after its '%'; nullopt when it is not one we format.
std::optional<Conversion> parseConversion(std::string_view text, std::size_t& pos) {
    // A '*' or '$' is neither a flag nor a digit, so it ends up read as the conversion character
    // and kindOf rejects it. "%*d" and "%1$d" both fail this way.
    Conversion conv;
    while (pos < text.size() &&
           std::string_view("-+ #0'").find(text[pos]) != std::string_view::npos) {
        conv.flagsWidthPrecision += text[pos++];
    }
    if (!readNumber(text, pos, conv.flagsWidthPrecision)) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        conv.flagsWidthPrecision += text[pos++];
        if (!readNumber(text, pos, conv.flagsWidthPrecision)) return std::nullopt;
    }
    conv.length = readLength(text, pos, conv.lengthText);
    // A '%' at the very end, or one followed only by flags, width or length, has no conversion
    // character and fails the text.
    if (pos >= text.size()) return std::nullopt;
    conv.conversion = text[pos++];
    std::optional<Kind> kind = kindOf(conv.conversion);
    if (!kind || !lengthFits(*kind, conv.length)) return std::nullopt;
    conv.kind = *kind;
    return conv;
}

// Pieces alternate between literal and conversion. The vector starts with one empty literal, and
// each conversion is followed by a fresh one, so "a%db" yields {"a"}, {%d}, {"b"}. "%%" adds a
// single '%' to the current literal.
std::optional<std::vector<Piece>> parseFormat(std::string_view text) {
    std::vector<Piece> pieces(1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c != '%') {
            pieces.back().literal += c;
        } else if (pos < text.size() && text[pos] == '%') {
            pieces.back().literal += '%';
            ++pos;
        } else {
            std::optional<Conversion> conv = parseConversion(text, pos);
            if (!conv) return std::nullopt;
            pieces.push_back({{}, std::move(conv)});
            pieces.push_back({});
        }
    }
    return pieces;
}

// Integer and char conversions accept either signed or unsigned 64-bit arguments. The bits are
// reinterpreted later, so -1 under %u prints 4294967295 where unsigned int has 32 bits.
bool argumentFits(Kind kind, const FormatArg& arg) {
    switch (kind) {
        case Kind::Floating:
            return std::holds_alternative<double>(arg);
        case Kind::String:
            return std::holds_alternative<std::string>(arg);
        default:
            return std::holds_alternative<std::int64_t>(arg) ||
                   std::holds_alternative<std::uint64_t>(arg);
    }
}

// The first snprintf only measures. The buffer gets one extra byte for the terminator that the
// second call writes, and resize then drops it. A negative result from the measuring call gives
// nullopt.
template <class T>
std::optional<std::string> printOne(const std::string& spec, T value) {
    int size = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (size < 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// tryFormat checks argumentFits first, so arg holds one of the two integer types here. A signed
// value keeps its two's-complement bits.
std::uint64_t integerBits(const FormatArg& arg) {
    if (const auto* s = std::get_if<std::int64_t>(&arg)) return static_cast<std::uint64_t>(*s);
    return std::get<std::uint64_t>(arg);
}

// Each length passes the exact C type its modifier names, so the variadic call reads what it was
// given. A value too wide for that type is cut: 300 under %hhd prints 44.
std::optional<std::string> printSigned(const std::string& spec, Length length, std::uint64_t bits) {
    auto v = static_cast<std::int64_t>(bits);
    switch (length) {
        case Length::Hh:
            return printOne(spec, static_cast<signed char>(v));
        case Length::H:
            return printOne(spec, static_cast<short>(v));
        case Length::L:
            return printOne(spec, static_cast<long>(v));
        case Length::Ll:
            return printOne(spec, static_cast<long long>(v));
        case Length::Z:
            return printOne(spec, static_cast<std::make_signed_t<std::size_t>>(v));
        case Length::J:
            return printOne(spec, static_cast<std::intmax_t>(v));
        case Length::T:
            return printOne(spec, static_cast<std::ptrdiff_t>(v));
        default:
            return printOne(spec, static_cast<int>(v));
    }
}

// Mirrors printSigned with the unsigned types: Z uses size_t and T the unsigned counterpart of
// ptrdiff_t.
std::optional<std::string> printUnsigned(const std::string& spec, Length length, std::uint64_t v) {
    switch (length) {
        case Length::Hh:
            return printOne(spec, static_cast<unsigned char>(v));
        case Length::H:
            return printOne(spec, static_cast<unsigned short>(v));
        case Length::L:
            return printOne(spec, static_cast<unsigned long>(v));
        case Length::Ll:
            return printOne(spec, static_cast<unsigned long long>(v));
        case Length::Z:
            return printOne(spec, static_cast<std::size_t>(v));
        case Length::J:
            return printOne(spec, static_cast<std::uintmax_t>(v));
        case Length::T:
            return printOne(spec, static_cast<std::make_unsigned_t<std::ptrdiff_t>>(v));
        default:
            return printOne(spec, static_cast<unsigned int>(v));
    }
}

std::optional<std::string> printConversion(const Conversion& conv, const FormatArg& arg) {
    // spec holds '%' with the flags, width and precision. withLength adds the modifier and the
    // conversion back, rebuilding the conversion as written.
    const std::string spec = "%" + conv.flagsWidthPrecision;
    const std::string withLength = spec + conv.lengthText + conv.conversion;
    // "%lu" prints 64 bits wherever the program runs, as on 64-bit Linux;
    // Windows' long has 32 bits and would cut a large value short.
    const bool wideLong = conv.length == Length::L && sizeof(long) < sizeof(long long);
    const std::string integerSpec = wideLong ? spec + "ll" + conv.conversion : withLength;
    // The length handed on must match the rewritten spec; otherwise printSigned would pass a long
    // while the spec asks for long long.
    const Length integerLength = wideLong ? Length::Ll : conv.length;
    switch (conv.kind) {
        case Kind::Signed:
            return printSigned(integerSpec, integerLength, integerBits(arg));
        case Kind::Unsigned:
            return printUnsigned(integerSpec, integerLength, integerBits(arg));
        // A length on %c would ask for a wide character; the texts print bytes.
        case Kind::Char:
            // The byte goes in as an int, the type %c reads after variadic promotion.
            return printOne(spec + 'c', static_cast<int>(integerBits(arg)));
        case Kind::Floating:
            if (conv.length == Length::BigL) {
                // Only "L" needs a long double. "l" has no effect on floating conversions, so a
                // plain double is passed.
                return printOne(withLength, static_cast<long double>(std::get<double>(arg)));
            }
            return printOne(withLength, std::get<double>(arg));
        case Kind::String:
            // The string argument outlives the call, so its c_str stays valid. As with any %s, an
            // embedded NUL ends the printed text.
            return printOne(withLength, std::get<std::string>(arg).c_str());
    }
    return std::nullopt;
}

// Arguments are consumed strictly in order. A conversion without an argument, an argument of the
// wrong kind, or arguments left over each fail the whole text instead of printing part of it: "%d
// %s" with {5} fails.
std::optional<std::string> tryFormat(std::string_view format, const std::vector<FormatArg>& args) {
    std::optional<std::vector<Piece>> pieces = parseFormat(format);
    if (!pieces) return std::nullopt;
    std::string out;
    std::size_t next = 0;
    for (const Piece& piece : *pieces) {
        out += piece.literal;
        if (!piece.conversion) continue;
        if (next >= args.size() || !argumentFits(piece.conversion->kind, args[next])) {
            return std::nullopt;
        }
        std::optional<std::string> text = printConversion(*piece.conversion, args[next++]);
        if (!text) return std::nullopt;
        out += *text;
    }
    if (next != args.size()) return std::nullopt;
    return out;
}

}  // namespace

// The translated format is tried first, then the untranslated fallback with the same arguments. If
// both fail, fallback is returned as it stands, conversions included.
std::string FormatSafe(const std::string& format, const std::string& fallback,
                       const std::vector<FormatArg>& args) {
    if (std::optional<std::string> out = tryFormat(format, args)) return *out;
    if (std::optional<std::string> out = tryFormat(fallback, args)) return *out;
    return fallback;
}

}  // namespace zaz

#include "core/text/mo_catalog.h"

#include <algorithm>
#include <cctype>

#include "core/platform/regular_file.h"

namespace zaz {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kHeaderSize = 20;  // magic, revision, count, two table offsets
constexpr std::size_t kEntrySize = 8;    // length, offset
// Far above any catalog of this program; keeps a damaged file from being
// read without end.
constexpr std::size_t kMaxCatalogBytes = 16u << 20;

class Reader {
public:
    Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

    bool word(std::size_t at, std::uint32_t& out) const {
        if (at > bytes_.size() || bytes_.size() - at < 4) return false;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes_[at + (swapped_ ? i : 3 - i)]);
            value = (value << 8) | byte;
        }
        out = value;
        return true;
    }

    // The text of table entry `index` of the table at `table`.
    bool text(std::uint32_t table, std::uint32_t index, std::string_view& out) const {
        const std::uint64_t entry = table + std::uint64_t{index} * kEntrySize;
        if (entry > bytes_.size()) return false;
        std::uint32_t length = 0;
        std::uint32_t offset = 0;
        if (!word(static_cast<std::size_t>(entry), length) ||
            !word(static_cast<std::size_t>(entry) + 4, offset)) {
            return false;
        }
        if (std::uint64_t{offset} + length > bytes_.size()) return false;
        out = bytes_.substr(offset, length);
        return true;
    }

private:
    std::string_view bytes_;
    bool swapped_;
};

std::string WithoutSpaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    }
    return out;
}

}  // namespace

void MoCatalog::clear() {
    texts_.clear();
    rule_ = PluralRule::NotOne;
}

bool MoCatalog::parse(std::string_view bytes) {
    clear();
    if (bytes.size() < kHeaderSize) return false;
    std::uint32_t magic = 0;
    Reader(bytes, false).word(0, magic);
    if (magic != kMagic && magic != kMagicSwapped) return false;
    // The file's byte order is the one in which the magic number reads right.
    const Reader reader(bytes, magic == kMagicSwapped);
    std::uint32_t revision = 0;
    std::uint32_t count = 0;
    std::uint32_t originals = 0;
    std::uint32_t translations = 0;
    reader.word(4, revision);
    reader.word(8, count);
    reader.word(12, originals);
    reader.word(16, translations);
    // Major revisions 0 and 1 share this layout; later ones are unknown.
    if ((revision >> 16) > 1) return false;
    if (std::uint64_t{count} * kEntrySize > bytes.size()) return false;
    texts_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view original;
        std::string_view translation;
        if (!reader.text(originals, i, original) || !reader.text(translations, i, translation)) {
            clear();
            return false;
        }
        // A counted text is stored as "singular\0plural"; it is found by its
        // singular, as gettext does.
        const std::string_view key = original.substr(0, original.find('\0'));
        texts_.emplace(std::string(key), std::string(translation));
    }
    readPluralRule();
    return true;
}

bool MoCatalog::load(const std::string& path) {
    std::string bytes;
    FileFault fault;
    if (!ReadRegularFile(path, kMaxCatalogBytes, bytes, fault)) {
        clear();
        return false;
    }
    return parse(bytes);
}

// The catalogs of this program use "plural=(n != 1)"; a catalog with one
// form ("plural=0") is understood too. Any other expression would need a
// full evaluator: such a catalog falls back to the rule of German and
// English (one form for 1, the other for every other count).
void MoCatalog::readPluralRule() {
    rule_ = PluralRule::NotOne;
    const auto header = texts_.find("");
    if (header == texts_.end()) return;
    const std::string& text = header->second;
    const std::size_t line = text.find("Plural-Forms:");
    if (line == std::string::npos) return;
    const std::size_t end = text.find('\n', line);
    const std::string forms = WithoutSpaces(text.substr(line, end - line));
    const std::size_t at = forms.find("plural=");
    if (at == std::string::npos) return;
    std::string expression = forms.substr(at + 7);
    if (!expression.empty() && expression.back() == ';') expression.pop_back();
    if (expression == "0" || expression == "(0)") rule_ = PluralRule::Always0;
}

unsigned MoCatalog::pluralIndex(unsigned long count) const {
    return rule_ == PluralRule::Always0 ? 0 : (count != 1 ? 1 : 0);
}

std::string MoCatalog::translate(std::string_view msgid) const {
    // The empty text would give the catalog's header.
    if (msgid.empty()) return {};
    const auto found = texts_.find(std::string(msgid));
    if (found == texts_.end() || found->second.empty()) return std::string(msgid);
    // A counted text asked for without a count gives its first form.
    return found->second.substr(0, found->second.find('\0'));
}

std::string MoCatalog::translatePlural(std::string_view msgid, std::string_view msgidPlural,
                                       unsigned long count) const {
    const auto found = msgid.empty() ? texts_.end() : texts_.find(std::string(msgid));
    if (found == texts_.end() || found->second.empty()) {
        return std::string(count == 1 ? msgid : msgidPlural);
    }
    const std::string_view forms = found->second;
    unsigned index = pluralIndex(count);
    std::size_t start = 0;
    for (; index > 0; --index) {
        const std::size_t next = forms.find('\0', start);
        if (next == std::string_view::npos) {
            start = 0;  // fewer forms than the rule asks for: the first one
            break;
        }
        start = next + 1;
    }
    return std::string(forms.substr(start, forms.find('\0', start) - start));
}

}  // namespace zaz

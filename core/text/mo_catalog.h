#pragma once
// A reader of GNU message catalogs (.mo files), for systems without a
// gettext library. It reads the whole file once, checks every offset against
// the file's size, and keeps the texts in a table keyed by the source text.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zaz {

class MoCatalog {
public:
    // Takes the bytes of a whole .mo file (either byte order). False, with
    // the catalog left empty, when they are not a catalog or any table or
    // text lies outside them.
    bool parse(std::string_view bytes);
    // Reads and parses the file named by UTF-8 `path`.
    bool load(const std::string& path);
    void clear();

    // The translation of `msgid`, or `msgid` itself when there is none.
    std::string translate(std::string_view msgid) const;
    // The form of a counted text for `count`, chosen by the catalog's plural
    // rule; without a translation `msgid` for 1 and `msgidPlural` otherwise.
    std::string translatePlural(std::string_view msgid, std::string_view msgidPlural,
                                unsigned long count) const;

    std::size_t size() const { return texts_.size(); }
    // Index of the plural form for `count`.
    unsigned pluralIndex(unsigned long count) const;

private:
    enum class PluralRule { NotOne, Always0 };
    void readPluralRule();

    // Source text (without its plural) -> translation, the forms of a counted
    // text separated by NUL.
    std::unordered_map<std::string, std::string> texts_;
    PluralRule rule_ = PluralRule::NotOne;
};

}  // namespace zaz

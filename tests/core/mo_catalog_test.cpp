/*
 * Tests MoCatalog on gettext binary catalogs that BuildMo writes in memory in both byte orders. It
 * covers lookup of plain and counted texts, plural rules read from the header entry, and refusal
 * of cut or altered data. It also loads the program's own English catalog and a file written by
 * msgfmt. A refused parse or load leaves size() at 0, and translate then returns its input.
 */
#include "core/text/mo_catalog.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/utf8_path.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Stores value as four bytes at offset at, most significant first when bigEndian. For example,
// 0x01020304 is written little-endian as 04 03 02 01; out must already hold at + 4 bytes.
void PutWord(std::string& out, std::size_t at, std::uint32_t value, bool bigEndian) {
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned shift = bigEndian ? 8 * (3 - i) : 8 * i;
        out[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

// A catalog in the documented layout: header, table of originals, table of
// translations, then the texts, each followed by a NUL.
std::string BuildMo(const Entries& entries, bool bigEndian) {
    // The header holds seven 32-bit words, with the magic at 0, the revision at 4, the count at 8,
    // and the two table offsets at 12 and 16. The last two words stay zero, so the catalog has no
    // hash table.
    constexpr std::size_t kHeader = 28;
    const std::size_t n = entries.size();
    const std::size_t originals = kHeader;
    const std::size_t translations = originals + 8 * n;
    // Each table holds 8 bytes per entry, a length and an offset. With n = 4, originals start at
    // 28, translations at 60 and texts at 92.
    std::string out(translations + 8 * n, '\0');
    PutWord(out, 0, 0x950412de, bigEndian);
    PutWord(out, 8, static_cast<std::uint32_t>(n), bigEndian);
    PutWord(out, 12, static_cast<std::uint32_t>(originals), bigEndian);
    PutWord(out, 16, static_cast<std::uint32_t>(translations), bigEndian);
    const auto add = [&](std::size_t table, std::size_t i, const std::string& text) {
        PutWord(out, table + 8 * i, static_cast<std::uint32_t>(text.size()), bigEndian);
        // The offset is out.size() before the text is appended, which is where the text begins.
        // The stored length leaves out the NUL.
        PutWord(out, table + 8 * i + 4, static_cast<std::uint32_t>(out.size()), bigEndian);
        out += text;
        out += '\0';
    };
    for (std::size_t i = 0; i < n; ++i) add(originals, i, entries[i].first);
    for (std::size_t i = 0; i < n; ++i) add(translations, i, entries[i].second);
    return out;
}

std::string Header(const std::string& pluralForms) {
    return "Content-Type: text/plain; charset=UTF-8\n" + pluralForms + "\n";
}

// A counted original holds singular and plural joined by a NUL. The explicit lengths 34 (16 + 1 +
// 17) and 28 (13 + 1 + 14) keep that NUL inside the string.
const Entries kSample = {
    {"", Header("Plural-Forms: nplurals=2; plural=(n != 1);")},
    {std::string("%d Port gefunden\0%d Ports gefunden", 34),
     std::string("%d port found\0%d ports found", 28)},
    {"Hallo", "Hello"},
    {"Tür", "Door"},
};

TEST(MoCatalog, FindsTextsAndPluralFormsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        MoCatalog catalog;
        ASSERT_TRUE(catalog.parse(BuildMo(kSample, bigEndian))) << bigEndian;
        EXPECT_EQ(catalog.translate("Hallo"), "Hello");
        EXPECT_EQ(catalog.translate("Tür"), "Door");
        EXPECT_EQ(catalog.translate("Fehlt"), "Fehlt");
        // The empty original is the header entry, yet looking up "" returns "".
        EXPECT_EQ(catalog.translate(""), "");  // never the header
        const auto found = [&](unsigned long n) {
            return catalog.translatePlural("%d Port gefunden", "%d Ports gefunden", n);
        };
        EXPECT_EQ(found(1), "%d port found");
        EXPECT_EQ(found(0), "%d ports found");
        EXPECT_EQ(found(2), "%d ports found");
        // A counted text missing from the catalog gives the caller's singular for 1 and the plural
        // otherwise.
        EXPECT_EQ(catalog.translatePlural("Ein Ding", "Viele Dinge", 1), "Ein Ding");
        EXPECT_EQ(catalog.translatePlural("Ein Ding", "Viele Dinge", 3), "Viele Dinge");
    }
}

TEST(MoCatalog, PluralRules) {
    const struct {
        const char* forms;
        unsigned for0;
        unsigned for1;
        unsigned for5;
    } cases[] = {
        {"Plural-Forms: nplurals=2; plural=(n != 1);", 1, 0, 1},
        {"Plural-Forms: nplurals=2; plural=n != 1;", 1, 0, 1},
        {"Plural-Forms: nplurals=1; plural=0;", 0, 0, 0},
        // Not understood: the rule of German and English.
        {"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 ? 1 : 2);", 1, 0, 1},
        {"Language: de", 1, 0, 1},
    };
    // "n != 1" gives 1, 0, 1 with or without parentheses, and "plural=0" gives 0 for every count.
    // A three-form rule and a header without a rule both fall back to n != 1.
    for (const auto& c : cases) {
        MoCatalog catalog;
        ASSERT_TRUE(catalog.parse(BuildMo({{"", Header(c.forms)}}, false))) << c.forms;
        EXPECT_EQ(catalog.pluralIndex(0), c.for0) << c.forms;
        EXPECT_EQ(catalog.pluralIndex(1), c.for1) << c.forms;
        EXPECT_EQ(catalog.pluralIndex(5), c.for5) << c.forms;
    }
    // A counted text with fewer forms than the rule asks for gives its first.
    MoCatalog one;
    // The original has the two forms "a" and "b", but the translation has only "x". For 7 the rule
    // asks for form 1, so the first form comes back.
    ASSERT_TRUE(one.parse(BuildMo({{std::string("a\0b", 3), "x"}}, false)));
    EXPECT_EQ(one.translatePlural("a", "b", 7), "x");
}

TEST(MoCatalog, DamagedCatalogsAreRefusedWithoutReadingOutside) {
    const std::string good = BuildMo(kSample, false);
    // Every cut before the last text's end leaves a text or table outside.
    for (std::size_t size = 0; size + 1 < good.size(); ++size) {
        MoCatalog catalog;
        EXPECT_FALSE(catalog.parse(std::string_view(good).substr(0, size))) << size;
        EXPECT_EQ(catalog.size(), 0u);
        EXPECT_EQ(catalog.translate("Hallo"), "Hallo");
    }
    // Any byte changed: accepted or refused, but never read past the end
    // (the sanitizer builds check that).
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Results are ignored; only the memory accesses are under test.
        for (const char value : {'\x00', '\x7f', '\xff'}) {
            std::string bad = good;
            bad[at] = value;
            MoCatalog catalog;
            catalog.parse(bad);
            catalog.translate("Hallo");
            catalog.translatePlural("%d Port gefunden", "%d Ports gefunden", 2);
        }
    }
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } fields[] = {
        {"magic", 0, 0x12345678},
        {"revision 2", 4, 0x00020000},
        {"huge count", 8, 0xFFFFFFFF},
        {"originals outside", 12, 0xFFFFFFF0},
        {"translations outside", 16, 0x7FFFFFFF},
        {"first length", 28, 0xFFFFFFFF},
        {"first offset", 32, 0xFFFFFFFE},
    };
    // Each case overwrites one little-endian word of the good catalog. Offsets 28 and 32 are the
    // first original's length and offset; each case must fail and leave the catalog empty.
    for (const auto& f : fields) {
        std::string bad = good;
        PutWord(bad, f.at, f.value, false);
        MoCatalog catalog;
        EXPECT_FALSE(catalog.parse(bad)) << f.name;
        EXPECT_EQ(catalog.size(), 0u) << f.name;
    }
}

TEST(MoCatalog, ReadsTheProgramsOwnCatalog) {
    const std::filesystem::path file =
        PathFromUtf8(LocaleDirectory(ProgramDirectory(""))) / "en" / "LC_MESSAGES" / "default.mo";
    MoCatalog catalog;
    ASSERT_TRUE(catalog.load(PathToUtf8(file))) << PathToUtf8(file);
    EXPECT_EQ(catalog.translate("Warnhinweise wurden aktiviert !"), "Warnings have been enabled!");
    EXPECT_EQ(catalog.translatePlural("%d Ports gefunden:", "%d Ports gefunden:", 1),
              "%d port found:");
    EXPECT_EQ(catalog.translatePlural("%d Ports gefunden:", "%d Ports gefunden:", 3),
              "%d ports found:");
    // A failed load also empties a catalog that was filled before, so size() is 0.
    EXPECT_FALSE(catalog.load(PathToUtf8(file.parent_path() / "missing.mo")));
    EXPECT_EQ(catalog.size(), 0u);
}

#ifndef _WIN32
// The layout as GNU msgfmt writes it (with its hash table), from a small
// catalog with an untranslated and a counted text.
TEST(MoCatalog, ReadsWhatMsgfmtWrites) {
    // The test is skipped where msgfmt cannot run; system returns nonzero when the command fails.
    if (std::system("msgfmt --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no msgfmt";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zaz_mo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // "Offen" has an empty msgstr, so it counts as untranslated and its lookup returns the
    // original.
    std::ofstream(folder / "t.po") << "msgid \"\"\nmsgstr \"\"\n"
                                      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                      "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                                      "msgid \"Grüße\"\nmsgstr \"Greetings\"\n\n"
                                      "msgid \"%d Datei\"\nmsgid_plural \"%d Dateien\"\n"
                                      "msgstr[0] \"%d file\"\nmsgstr[1] \"%d files\"\n\n"
                                      "msgid \"Offen\"\nmsgstr \"\"\n";
    // Both paths are wrapped in single quotes for the shell.
    const std::string command =
        "msgfmt -o '" + (folder / "t.mo").string() + "' '" + (folder / "t.po").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MoCatalog catalog;
    ASSERT_TRUE(catalog.load((folder / "t.mo").string()));
    EXPECT_EQ(catalog.translate("Grüße"), "Greetings");
    EXPECT_EQ(catalog.translate("Offen"), "Offen");  // untranslated
    EXPECT_EQ(catalog.translatePlural("%d Datei", "%d Dateien", 1), "%d file");
    EXPECT_EQ(catalog.translatePlural("%d Datei", "%d Dateien", 2), "%d files");
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace zaz

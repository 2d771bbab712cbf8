/*
 * Tests how a requested language string is mapped to a catalog, which language becomes current,
 * and when LanguageNote reports a fallback. Requests are tried as language with territory, then
 * language alone, then German. TrN chooses singular or plural by the catalog's rule. The current
 * language is shared process state, so each test ends by switching back to "de".
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/text/translate.h"

namespace zaz {
namespace {

TEST(LanguageChoice, CatalogsMatchWithoutCaseAndAMissingOneIsNoted) {
    // Catalogs are looked up below the folder ProgramDirectory returns.
    const std::string programDir = ProgramDirectory("");
    const struct {
        const char* language;
        const char* catalog;
        bool note;
    } cases[] = {
        {"en", "en", false}, {"EN", "en", false}, {"De", "de", false},
        {"xx", "", true},    {"../en", "", true},
    };
    // Catalog names match without case. An unknown code or a path such as "../en" matches none and
    // gets a note that names the request.
    for (const auto& c : cases) {
        EXPECT_EQ(CatalogLanguage(programDir, c.language), c.catalog) << c.language;
        const std::string note = LanguageNote(programDir, c.language);
        EXPECT_EQ(!note.empty(), c.note) << c.language << ": " << note;
        if (c.note) {
            EXPECT_NE(note.find(c.language), std::string::npos) << note;
        }
    }
    // "EN" selects the "en" catalog, which CurrentLanguage reports in lower case.
    ASSERT_TRUE(UseLanguage(programDir, "EN"));
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(Translate("Standardwerte"), "Default values");
    UseLanguage(programDir, "de");
}

// One chain on every platform: the language with its territory, the
// language alone, German; the note only when German stands in for another.
TEST(LanguageChoice, TerritoryThenLanguageThenGermanWithTheNoteOnlyForGermanInstead) {
    const std::string programDir = ProgramDirectory("");
    const struct {
        const char* language;
        const char* chosen;
        bool note;
    } cases[] = {
        {"en_GB", "en", false},
        {"en_US.UTF-8", "en", false},
        {"EN_us.utf8@euro", "en", false},
        {"de_AT.UTF-8", "de", false},
        {"xx_YY", "de", true},
        {"x/y", "de", true},
        {"../etc/passwd", "de", true},
        {"en:fr", "de", true},
    };
    // Territory, encoding and modifier are dropped, so "EN_us.utf8@euro" ends as "en". Requests
    // with a slash, a path or a colon fall back to German, and UseLanguage still reports success.
    for (const auto& c : cases) {
        ASSERT_TRUE(UseLanguage(programDir, c.language));
        EXPECT_EQ(CurrentLanguage(), c.chosen) << c.language;
        EXPECT_EQ(Translate("Standardwerte"),
                  std::string(c.chosen) == "en" ? "Default values" : "Standardwerte")
            << c.language;
        // "de_AT" needs no note, since German was what was asked for.
        const std::string note = LanguageNote(programDir, c.language);
        EXPECT_EQ(!note.empty(), c.note) << c.language << ": " << note;
        if (c.note) {
            EXPECT_NE(note.find(c.language), std::string::npos) << note;
        }
    }
    UseLanguage(programDir, "de");
}

TEST(LanguageChoice, CountedTextsTakeTheFormTheCatalogsPluralRuleChooses) {
    const std::string programDir = ProgramDirectory("");
    const char* found = "%d Ports gefunden:";
    const char* deniedOne =
        "%lu FTDI-Adapter ist angeschlossen, aber der Zugriff darauf wird verweigert.";
    const char* deniedMany =
        "%lu FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert.";
    const struct {
        const char* language;
        unsigned long count;
        const char* ports;
        const char* denied;
    } cases[] = {
        {"en", 0, "0 ports found:", "0 FTDI adapters are attached, but access to them is denied."},
        {"en", 1, "1 port found:", "1 FTDI adapter is attached, but access to it is denied."},
        {"en", 2, "2 ports found:", "2 FTDI adapters are attached, but access to them is denied."},
        // German keeps the report's one form; the sentence agrees in number.
        {"de", 1, "1 Ports gefunden:",
         "1 FTDI-Adapter ist angeschlossen, aber der Zugriff darauf wird verweigert."},
        {"de", 2, "2 Ports gefunden:",
         "2 FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert."},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(UseLanguage(programDir, c.language));
        // TrN takes the singular, the plural and the count that picks the form, then the value for
        // the format. For "found" both German forms are the same text, yet English still yields
        // "port" for 1 and "ports" for 0 and 2.
        EXPECT_EQ(TrN(found, found, c.count, c.count), c.ports) << c.language << c.count;
        EXPECT_EQ(TrN(deniedOne, deniedMany, c.count, c.count), c.denied) << c.language << c.count;
    }
    UseLanguage(programDir, "de");
}

}  // namespace
}  // namespace zaz

/*
 * Tests FormatSafe, the printf-like formatter over a list of FormatArg values, its Format wrapper,
 * and the translation layer behind UseLanguage, Tr, TrN, CurrentLanguage and
 * LanguageFromArguments. FormatSafe uses the translated format only when its conversions fit the
 * arguments. Otherwise it formats the fallback, and it returns the fallback text unformatted when
 * that does not fit either. The Translation fixture clears the locale variables before each test
 * and restores them afterwards, so the host's language settings cannot pick the catalog.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/environment.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

// The format is the translated entry and the fallback is its source text. An empty fallback is
// used where the format is expected to fit.
struct FormatCase {
    const char* name;
    std::string format;
    std::string fallback;
    std::vector<FormatArg> args;
    std::string expected;
};

TEST(FormatSafe, FormatsLikePrintfAndFallsBackOnMismatch) {
    // The value is above the largest 32-bit signed integer, so a %d that truncated the argument
    // would print a negative number.
    const std::uint32_t bigPortId = 4000000000u;
    // Length modifiers cast the argument as printf would. %hhu keeps the low byte of 300, which is
    // 44. %hd keeps the low 16 bits of 70000, which is 4464. %d reads 4000000000 as −294967296.
    // %llx shows −1 as all ones.
    const std::vector<FormatCase> cases = {
        {"matching entry",
         "%d ports found:",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 ports found:"},
        {"entry with an extra %s",
         "%d ports %s",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 Ports gefunden:"},
        {"entry with %s for %d",
         "%s ports",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 Ports gefunden:"},
        {"entry missing a conversion",
         "ports",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 Ports gefunden:"},
        {"entry with %n", "%d%n", "%d Ports gefunden:", {std::int64_t{2}}, "2 Ports gefunden:"},
        {"entry with * width", "%*d", "%d Ports gefunden:", {std::int64_t{2}}, "2 Ports gefunden:"},
        {"entry with a lone % at the end",
         "%d %",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 Ports gefunden:"},
        {"entry with an absurd width",
         "%99999d",
         "%d Ports gefunden:",
         {std::int64_t{2}},
         "2 Ports gefunden:"},
        {"source mismatched too", "%s x", "Fehler: %s y", {std::int64_t{1}}, "Fehler: %s y"},
        {"double for %d", "%d", "%d!", {2.5}, "%d!"},
        {"integer for %f", "%f", "%f!", {std::int64_t{2}}, "%f!"},
        {"percent sign", "100%% %d%%", "", {std::int64_t{5}}, "100% 5%"},
        {"byte dump",
         "#%d -> 0x%02X (%d)",
         "",
         {std::int64_t{3}, std::uint64_t{10}, std::int64_t{10}},
         "#3 -> 0x0A (10)"},
        {"unsigned 32-bit port-ID",
         "%d. port-ID: %lu",
         "",
         {std::int64_t{1}, std::uint64_t{bigPortId}},
         "1. port-ID: 4000000000"},
        {"length modifiers cast",
         "%hhu %hd %d %llx %lu",
         "",
         {std::int64_t{300}, std::int64_t{70000}, std::uint64_t{bigPortId}, std::int64_t{-1},
          std::uint64_t{5000000000}},
         "44 4464 -294967296 ffffffffffffffff 5000000000"},
        {"width and precision",
         "[%5.1f|%-4d|%.3s|%+d|%04o]",
         "",
         {2.25, std::int64_t{7}, std::string("Gerät"), std::int64_t{3}, std::uint64_t{8}},
         "[  2.2|7   |Ger|+3|0010]"},
        {"characters and a date",
         "%c%c%c %d.%02d.%02d",
         "",
         {std::int64_t{'A'}, std::int64_t{'B'}, std::int64_t{'C'}, std::int64_t{9}, std::int64_t{3},
          std::int64_t{19}},
         "ABC 9.03.19"},
        {"string",
         "Fehler: %s",
         "",
         {std::string("Unbekannte Blockantwort")},
         "Fehler: Unbekannte Blockantwort"},
        {"no arguments keeps text", "Block ok", "", {}, "Block ok"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatSafe(c.format, c.fallback, c.args), c.expected) << c.name;
    }
}

TEST(FormatSafe, HeaderHelpersPassTheirArguments) {
    // Format converts plain C++ values such as int, uint8_t, const char* and std::string into
    // arguments.
    EXPECT_EQ(Format("Adr:%d -> 0x%02X (%d)", 240, std::uint8_t{9}, 9), "Adr:240 -> 0x09 (9)");
    EXPECT_EQ(Format("%s|%s", "a", std::string("b")), "a|b");
}

// Saves and clears the locale variables before each test. Afterwards it switches back to German
// and restores the saved values.
class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kLocaleVariables) {
            if (const auto value = EnvironmentValue(name)) saved_[name] = *value;
            RemoveEnvironmentValue(name);
        }
        // The program's own folder is what UseLanguage is given as the catalog location.
        dir_ = ProgramDirectory("");
    }
    void TearDown() override {
        UseLanguage(dir_, "de");
        for (const auto& [name, value] : saved_) SetEnvironmentValue(name.c_str(), value);
    }

    // ZAZODUR_LANG is cleared along with the standard variables, so no test starts with a language
    // already chosen.
    static constexpr const char* kLocaleVariables[] = {"LANG",       "LC_ALL",   "LC_MESSAGES",
                                                       "LC_NUMERIC", "LANGUAGE", "ZAZODUR_LANG"};
    std::map<std::string, std::string> saved_;
    std::string dir_;
};

TEST_F(Translation, SwitchesBetweenGermanAndEnglishWithoutSystemLocale) {
    const auto ports = [](unsigned long n) {
        // In German the singular and the plural of this message are the same text, so only English
        // shows which form TrN picked.
        return TrN("%d Ports gefunden:", "%d Ports gefunden:", n, n);
    };
    ASSERT_TRUE(UseLanguage(dir_, "de"));
    EXPECT_EQ(CurrentLanguage(), "de");
    EXPECT_EQ(ports(2), "2 Ports gefunden:");
    // Tr formats its arguments after the lookup.
    EXPECT_EQ(Tr("%d. port-ID: %lu", 1, 4000000000u), "1. port-ID: 4000000000");

    ASSERT_TRUE(UseLanguage(dir_, "en"));
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(ports(2), "2 ports found:");
    EXPECT_EQ(ports(1), "1 port found:");
    EXPECT_EQ(Tr("Warnhinweise wurden aktiviert !"), "Warnings have been enabled!");
    EXPECT_EQ(Tr("&Verbinden"), "&Connect");
    // A text with no catalog entry comes back unchanged.
    EXPECT_EQ(Tr("Nicht im Katalog"), "Nicht im Katalog");

    // Back again: earlier lookups must not stick in gettext's cache.
    ASSERT_TRUE(UseLanguage(dir_, "de"));
    // Switching back must give German again, not an answer kept from the English lookups.
    EXPECT_EQ(ports(2), "2 Ports gefunden:");
}

// A language with a territory uses the catalog of its language, as gettext
// does with "de_AT" or "en_GB".
TEST_F(Translation, ALanguageWithATerritoryFallsBackToItsLanguage) {
    // The language name carries a territory and a codeset, but only the language part finds a
    // catalog.
    ASSERT_TRUE(UseLanguage(dir_, "en_GB.UTF-8"));
    EXPECT_EQ(CurrentLanguage(), "en");  // the catalog the chain found
    EXPECT_EQ(Tr("&Verbinden"), "&Connect");
    EXPECT_EQ(TrN("%d Ports gefunden:", "%d Ports gefunden:", 1, 1), "1 port found:");
}

TEST_F(Translation, KeepsTheDecimalPointAndReportsAMissingFolder) {
    // Any numeric locale from the environment must be undone (a German one
    // would print 2,5); C.UTF-8 is the one every glibc system has.
    SetEnvironmentValue("LC_NUMERIC", "C.UTF-8");
    UseLanguage(dir_, "en");
    // LC_NUMERIC must be back to "C" after UseLanguage, whatever the environment set.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(Format("%.1f", 2.5), "2.5");
    // UseLanguage reports a missing catalog folder as false.
    EXPECT_FALSE(UseLanguage(dir_ + "/no-such-folder", "en"));
}

// A --lang argument, with or without "=", wins over ZAZODUR_LANG, and German is used when neither
// gives a value. A bare --lang or an empty value counts as not given. An odd value is returned
// exactly as asked.
TEST_F(Translation, LanguageComesFromArgumentsThenEnvironment) {
    struct Case {
        std::vector<const char*> argv;
        std::optional<const char*> environment;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"zazodur"}, std::nullopt, "de"},
        {{"zazodur", "--lang", "en"}, std::nullopt, "en"},
        {{"zazodur", "--simulate", "--lang=en"}, "de", "en"},
        {{"zazodur"}, "en", "en"},
        {{"zazodur", "--lang"}, std::nullopt, "de"},
        // As asked: the chain gives German for it, and the note names it.
        {{"zazodur", "--lang=../../etc"}, std::nullopt, "../../etc"},
        {{"zazodur"}, "", "de"},  // empty: unset
        {{"zazodur", "--lang="}, "en", "en"},
    };
    for (const Case& c : cases) {
        // Each case sets or removes ZAZODUR_LANG first, so no value carries over from the case
        // before.
        if (c.environment)
            SetEnvironmentValue("ZAZODUR_LANG", *c.environment);
        else
            RemoveEnvironmentValue("ZAZODUR_LANG");
        std::vector<char*> argv;
        // LanguageFromArguments takes argv as char**, as main does, so the const strings are cast
        // for the call.
        for (const char* arg : c.argv) argv.push_back(const_cast<char*>(arg));
        // The last argument is printed with a failure to show which case it was.
        EXPECT_EQ(LanguageFromArguments(static_cast<int>(argv.size()), argv.data()), c.expected)
            << c.argv.back();
    }
}

}  // namespace
}  // namespace zaz

/*
 * Checks that IniFile reads text the way profile lookups do, parses integers in several notations,
 * edits text in place, and round-trips through a file on disk. Each test builds an IniFile with
 * parse or load. It then either queries it with get, has, getInt, sections and keys, or compares
 * text() after set calls.
 */
#include "core/util/ini_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace zaz {
namespace {

// The input mixes CRLF ends, a key before any section, a '#' line that holds '=', a key repeated
// in other case, and a second header that differs only in case. Each expectation below pins one of
// these rules.
TEST(IniFile, ReadsLikeProfileFunctions) {
    IniFile ini;
    ini.parse(
        "; leading comment\r\n"
        "stray=before any section\r\n"
        "[Settings]\r\n"
        "  Output =  129  \r\n"
        "# a comment=not a key\r\n"
        "Legend= a;b=c \r\n"
        "output=7\r\n"
        "[settings]\r\n"
        "On=5\r\n");
    EXPECT_EQ(ini.get("SETTINGS", "OUTPUT"), "129");    // case-insensitive, trimmed, first wins
    EXPECT_EQ(ini.get("settings", "legend"), "a;b=c");  // no inline comments
    EXPECT_FALSE(ini.has("settings", "# a comment"));
    // A key above the first header can't be reached, not even through the empty section name.
    EXPECT_FALSE(ini.has("", "stray"));
    // The second header is not merged into the first, so On stays unset and the default comes
    // back.
    EXPECT_EQ(ini.get("settings", "On", "none"), "none");  // only the first [settings] counts
    EXPECT_EQ(ini.getInt("settings", "Output", -1), 129);
    // "a;b=c" is not a whole integer, so getInt returns the default rather than reading a prefix.
    EXPECT_EQ(ini.getInt("settings", "Legend", -1), -1);
    EXPECT_EQ(ini.getInt("other", "Output", 42), 42);
    // Section and key names keep the spelling they first appeared with. Keys come back in file
    // order, and the repeated "output" is listed once.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Settings"}));
    EXPECT_EQ(ini.keys("settings"), (std::vector<std::string>{"Output", "Legend"}));
}

// Accepted: a sign, a 0x or 0X prefix, a '$' hex prefix, and surrounding spaces. Rejected: a
// prefix with no digits, an empty string, trailing letters, a fraction, and 20 nines, which is
// above the int64 maximum of about 9.22e18.
TEST(IniFile, ParsesIntegers) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"-1", -1},
        {"+17", 17},
        {"0x1F", 31},
        {"0XfF", 255},
        {"$10", 16},
        {" 12 ", 12},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IniFile::parseInteger(c.text), c.value) << c.text;
}

// Version is rewritten on its own line with the file's spelling. Legend goes after the section's
// last key, before the blank line, with its value trimmed. The new section is appended at the end
// using the file's "\n" endings.
TEST(IniFile, SetKeepsForeignLinesAndReplacesInPlace) {
    IniFile ini;
    ini.parse("# keep me\n[settings]\nVersion=1\nFoo=bar\n\n[other]\nx=1\n");
    ini.setInt("Settings", "version", 540);  // replaced where it stands, own spelling kept
    ini.set("settings", "Legend", "  Standardwerte ");
    ini.set("new", "k", "v");
    EXPECT_EQ(ini.text(),
              "# keep me\n[settings]\nVersion=540\nFoo=bar\nLegend=Standardwerte\n\n"
              "[other]\nx=1\n[new]\nk=v\n");
}

TEST(IniFile, SaveAndLoadRoundTrip) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "zaz_ini_file_test.ini").string();
    IniFile out;
    out.parse("[a]\r\nx=1\r\n");
    // Non-ASCII bytes must come back unchanged after save and load.
    out.set("a", "Legend", "Grüße");
    std::string error;
    ASSERT_TRUE(out.save(path, error)) << error;

    IniFile in;
    ASSERT_TRUE(in.load(path, error)) << error;
    EXPECT_EQ(in.get("a", "legend"), "Grüße");
    // The appended line takes the CRLF ending that the parsed text used.
    EXPECT_EQ(in.text(), "[a]\r\nx=1\r\nLegend=Grüße\r\n");  // line ends kept
    std::remove(path.c_str());

    // Once the file is removed, load fails, and the message names the path.
    EXPECT_FALSE(in.load(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(out.save("/nonexistent-dir/x.ini", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zaz

/*
 * Tests the settings file reader and writer against real files. It covers round trips of the
 * record and legend, parsing of numbers, key names, sections and encodings, and the text of new
 * files. It checks that an existing file keeps its foreign lines, line ends and encoding when
 * saved back. It also checks that files which cannot be read, are hard-linked or may not be
 * written are left untouched. Each test works in a fresh temporary folder made by the fixture.
 * ReadSettingsFile tells kOk, kNoSettings and kUnreadable apart, and the numbers it fills feed
 * ChangedValues, KeysNotIntegers, KeysNotNamed, MergeFileOver and EditFileRecord.
 */
#include "core/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/editor_rules.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder and small helpers to build paths in it and to write or read
// whole files.
class SettingsFileTest : public ::testing::Test {
protected:
    // The folder name joins the process ID and the test name, so parallel test processes and
    // different tests never share a folder.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("zaz_settings_file_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever a run that ended before TearDown left under the same name, so each test
        // starts from an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }
    static void write(const std::string& file, const std::string& bytes) {
        zaz::test::WriteWholeFile(file, bytes);
    }
    static std::string read(const std::string& file) { return zaz::test::ReadWholeFile(file); }

    fs::path folder_;
};

// Builds a record in which neighbouring bytes differ, so any byte a load fails to replace shows
// up. For example byte 0 is 3, byte 1 is 20, and byte 15 is 258 cut to 2. The legend holds
// non-ASCII letters, a dash, ";" and "=", which a writer could mistake for a comment or a
// separator.
SettingsFileData Sample() {
    SettingsFileData data;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        data.record[i] = static_cast<std::uint8_t>(17 * i + 3);
    }
    data.legend = "Tür 3 – Öffner; a=b";
    return data;
}

TEST_F(SettingsFileTest, SaveThenLoadGivesTheSameRecordAndComment) {
    // Runs once with the sample and once with an all-zero record and an empty legend.
    for (const SettingsFileData& data : {Sample(), SettingsFileData{}}) {
        std::string error;
        ASSERT_TRUE(SaveSettingsFile(path("a.ini"), data, error)) << error;
        SettingsFileData back;
        // A stale legend shows that a load replaces the legend even when the saved one is empty.
        back.legend = "stale";
        ASSERT_TRUE(LoadSettingsFile(path("a.ini"), back, error)) << error;
        EXPECT_EQ(back.record, data.record);
        EXPECT_EQ(back.legend, data.legend);
    }
}

TEST_F(SettingsFileTest, LoadCases) {
    // 3000 characters is longer than the 2047 that a loaded legend keeps.
    const std::string longLegend(3000, 'x');
    // Each case names the one record byte it checks. DynTime 1500 is 0x05DC, split into high byte
    // 0x05 at index 1 and low byte 0xDC at index 2. 70000 is 0x11170, so only the low 16 bits
    // 0x1170 are stored. Off=300 keeps its low 8 bits, 300 − 256 = 44, and On=-1 becomes 255.
    const struct {
        const char* name;
        std::string text;
        std::size_t index;  // record byte to check
        int byte;
        std::string legend;
    } cases[] = {
        {"hex output", "[settings]\nOutput=0x81\nLegend=L\n", 0, 0x81, "L"},
        {"dyn time high", "[settings]\nDynTime=1500\n", 1, 0x05, ""},
        {"dyn time low", "[settings]\nDynTime=1500\n", 2, 0xDC, ""},
        {"dyn time low 16 bits", "[settings]\nDynTime=70000\n", 2, 70000 & 0xFF, ""},
        {"reaction out of range kept", "[settings]\nReaction=7\n", 15, 7, ""},
        {"minus one", "[settings]\nOn=-1\n", 6, 255, ""},
        {"low 8 bits", "[settings]\nOff=300\n", 7, 44, ""},
        {"dollar hex", "[settings]\nLG1=$1F\n", 13, 31, ""},
        {"no integer", "[settings]\nLG2=12abc\n", 14, 0, ""},
        {"bare 0x", "[settings]\nVibration=0x\n", 8, 0, ""},
        {"any version", "[settings]\nVersion=1\nFlashTime=9\n", 12, 9, ""},
        {"names without case, blanks", "[ SETTINGS ]\r\n  flashtime = 8 \r\n legend = x y \r\n", 12,
         8, "x y"},
        {"first duplicate", "[settings]\nLED1Bright=2\nLED1Bright=3\n", 9, 2, ""},
        {"comment line", "[settings]\n;LED2Bright=4\n", 10, 0, ""},
        {"no settings section", "[other]\nOutput=5\nLegend=z\n", 0, 0, ""},
        {"no INI at all", std::string("\xff\x01garbage\n\x7f", 11), 0, 0, ""},
        {"leading zeros", "[settings]\nOn=0000000000000020\n", 6, 20, ""},
        {"leading zeros, hex", "[settings]\nOff=0x00000000000000000081\n", 7, 0x81, ""},
        {"beyond 64 bits", "[settings]\nLG1=99999999999999999999\n", 13, 0, ""},
        {"legend cut", "[settings]\nLegend=" + longLegend + "\n", 0, 0, longLegend.substr(0, 2047)},
        {"1252 legend",
         "[settings]\r\nLegend=Gr\xfc\xdf"
         "e\r\n",
         0, 0, "Grüße"},
        {"UTF-8 legend", "[settings]\nLegend=Grüße\n", 0, 0, "Grüße"},
    };
    for (const auto& c : cases) {
        write(path("case.ini"), c.text);
        // Starting from the sample record, not zeros, makes it visible when a key the file does
        // not set is left over instead of reset.
        SettingsFileData data = Sample();
        std::string error;
        ASSERT_TRUE(LoadSettingsFile(path("case.ini"), data, error)) << c.name << ": " << error;
        EXPECT_EQ(data.record[c.index], c.byte) << c.name;
        EXPECT_EQ(data.legend, c.legend) << c.name;
        // Every byte is replaced: the keys the case does not set read as 0.
        if (std::string(c.name) == "no settings section") {
            EXPECT_EQ(data.record, SettingsRecord{}) << c.name;
        }
    }
}

// Neither a missing path nor a folder can be read as a file. The error must name the path, and the
// record and legend passed in must stay unchanged.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNamedAndLoadsNothing) {
    // A folder carrying a file's name makes the open fail on something that exists.
    fs::create_directories(folder_ / "folder.ini");
    for (const std::string& file : {path("missing.ini"), path("folder.ini")}) {
        SettingsFileData data = Sample();
        std::string error;
        EXPECT_FALSE(LoadSettingsFile(file, data, error));
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_EQ(data.record, Sample().record);
        EXPECT_EQ(data.legend, Sample().legend);
    }
}

// A new file lists every key in a fixed order under [settings], with Version first. Its text is
// built with LF line ends and a UTF-8 legend, and written with CRLF and code page 1252.
TEST_F(SettingsFileTest, ANewFileIsWindowsTextInTheKeyOrder) {
    SettingsFileData data;
    data.record[SettingsRecord::kOff] = 2;
    data.record.setDynTime(10);
    data.record[SettingsRecord::kLed1Bright] = 1;
    data.record[SettingsRecord::kLed2Bright] = 1;
    data.record[SettingsRecord::kLed3Bright] = 1;
    data.record[SettingsRecord::kFlashTime] = 10;
    data.legend = "Standardwerte €ł";  // "ł" has no place in 1252
    const std::string expected =
        "[settings]\nVersion=540\nOutput=0\nOn=0\nOff=2\nDynTime=10\nLED1Logic=0\nLED2Logic=0\n"
        "LED3Logic=0\nVibration=0\nLED1Bright=1\nLED2Bright=1\nLED3Bright=1\nFlashTime=10\n"
        "LG1=0\nLG2=0\nReaction=0\nLegend=Standardwerte €ł\n";
    // SettingsFileText gives the text before line ends and encoding are applied, so it still holds
    // the UTF-8 legend.
    EXPECT_EQ(SettingsFileText(data), expected);

    std::string error;
    ASSERT_TRUE(SaveSettingsFile(path("new.ini"), data, error)) << error;
    std::string windows;
    // Derives the expected bytes on disk by putting a CR before each LF.
    for (char c : expected) {
        if (c == '\n') windows += '\r';
        windows += c;
    }
    // In 1252 "€" is byte 0x80, and "ł" cannot be written, so it becomes "?".
    windows.replace(windows.find("€ł"), std::string("€ł").size(), "\x80?");
    EXPECT_EQ(read(path("new.ini")), windows);
}

// A file with CRLF line ends, a leading comment line and a 1252 legend must come back byte for
// byte when nothing was changed. This requires the writer to keep the file's line ends, its
// comment and its encoding.
TEST_F(SettingsFileTest, AWindowsFileSavesBackByteIdenticalWhenNothingChanged) {
    const std::string windows =
        "; Lager 4\r\n[settings]\r\nVersion=540\r\nOutput=129\r\nOn=3\r\nOff=2\r\n"
        "DynTime=1500\r\nLED1Logic=1\r\nLED2Logic=2\r\nLED3Logic=3\r\nVibration=0\r\n"
        "LED1Bright=1\r\nLED2Bright=2\r\nLED3Bright=3\r\nFlashTime=10\r\nLG1=0\r\nLG2=0\r\n"
        "Reaction=1\r\nLegend=T\xfcr Nord \x80\r\n";
    write(path("win.ini"), windows);
    SettingsFileData data;
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(path("win.ini"), data, error)) << error;
    // The 1252 bytes of the legend are decoded to UTF-8 on load.
    EXPECT_EQ(data.legend, "Tür Nord €");
    ASSERT_TRUE(SaveSettingsFile(path("win.ini"), data, error)) << error;
    EXPECT_EQ(read(path("win.ini")), windows);
}

// The existing OUTPUT key keeps its spelling but loses the blanks around "=" and gets the new
// value. Keys the section lacks are appended after its last key line, before the blank line that
// precedes [other]. The section name, the extra key and the other section stay as they were.
TEST_F(SettingsFileTest, ForeignKeysSectionsAndEncodingAreKept) {
    // UTF-8 file with LF: the foreign "Ω" must survive, so it stays UTF-8.
    write(path("mixed.ini"),
          "# Anlage Ω\n[Settings]\nextra=keep me\nOUTPUT = 7\nLegend=alt\n\n[other]\nOutput=9\n");
    SettingsFileData data;
    data.record[SettingsRecord::kOutput] = 1;
    data.legend = "neu ü";
    std::string error;
    ASSERT_TRUE(SaveSettingsFile(path("mixed.ini"), data, error)) << error;
    EXPECT_EQ(read(path("mixed.ini")),
              "# Anlage Ω\n[Settings]\nextra=keep me\nOUTPUT=1\nLegend=neu ü\nVersion=540\nOn=0\n"
              "Off=0\nDynTime=0\nLED1Logic=0\nLED2Logic=0\nLED3Logic=0\nVibration=0\n"
              "LED1Bright=0\nLED2Bright=0\nLED3Bright=0\nFlashTime=0\nLG1=0\nLG2=0\n"
              "Reaction=0\n\n[other]\nOutput=9\n");
}

// Each CR and LF of the legend is written as a space, which gives the two spaces in the expected
// legend. So "Output=255" stays inside the legend and never becomes a key line of its own.
TEST_F(SettingsFileTest, ALineBreakInTheCommentAddsNoKey) {
    SettingsFileData data;
    data.legend = "a\r\nOutput=255";
    std::string error;
    ASSERT_TRUE(SaveSettingsFile(path("c.ini"), data, error)) << error;
    SettingsFileData back;
    ASSERT_TRUE(LoadSettingsFile(path("c.ini"), back, error)) << error;
    EXPECT_EQ(back.record[SettingsRecord::kOutput], 0);
    EXPECT_EQ(back.legend, "a  Output=255");
}

// Saving below a plain file fails because a path component is not a folder. The message must
// contain the target path and the system's reason.
TEST_F(SettingsFileTest, ASaveThatFailsNamesTheFileAndWhyAndKeepsTheOldFile) {
    write(path("plain"), "not a folder");
    std::string error;
    EXPECT_FALSE(SaveSettingsFile(path("plain") + "/x.ini", Sample(), error));
    // Checks the fixed German message text around the full target path.
    EXPECT_NE(error.find("nach " + path("plain") + "/x.ini kann nicht geschrieben werden"),
              std::string::npos)
        << error;
#ifndef _WIN32
    EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;  // any language
#endif
    // The plain file that blocked the path keeps its content.
    EXPECT_EQ(read(path("plain")), "not a folder");
}

// Text of a file in UTF-16 with its byte-order mark.
std::string Utf16(std::string_view ascii, bool bigEndian, std::u16string_view extra = {}) {
    // Starts with the byte-order mark of the chosen byte order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Each byte becomes one UTF-16 unit unchanged, which is correct only for ASCII input. Text
    // beyond ASCII comes in through extra as finished units.
    std::u16string units(ascii.begin(), ascii.end());
    units += extra;
    // Writes each unit as two bytes in the chosen order, for example 'A' (0x0041) as 41 00
    // little-endian and 00 41 big-endian.
    for (char16_t u : units) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST_F(SettingsFileTest, Utf16FilesReadAsTheyAreAndSaveBackInTheirEncoding) {
    for (const bool bigEndian : {false, true}) {
        // The second legend ends in a character outside the basic plane, so it is stored as a
        // surrogate pair.
        for (const std::u16string_view legend : {u"", u"Tür Nord € 𝄞"}) {
            // The second piece drops its own mark with substr(2), so the file carries one mark at
            // the start and the [other] section is one more foreign section.
            const std::string file =
                Utf16("; Notepad\r\n[settings]\r\nOn=20\r\nDynTime=1500\r\nLegend=x", bigEndian,
                      legend) +
                Utf16("\r\n[other]\r\nk=v\r\n", bigEndian).substr(2);
            write(path("u.ini"), file);
            SettingsFileData data;
            std::string error;
            // Passing nullptr for the numbers means only the record and legend are wanted.
            ASSERT_EQ(ReadSettingsFile(path("u.ini"), data, nullptr, error), SettingsFileRead::kOk)
                << error;
            EXPECT_EQ(data.record[SettingsRecord::kOn], 20);
            EXPECT_EQ(data.record.dynTime(), 1500);
            EXPECT_EQ(data.legend, legend.empty() ? "x" : "xTür Nord € 𝄞");

            // Saved back: still UTF-16 with its mark, foreign lines kept.
            ASSERT_TRUE(SaveSettingsFile(path("u.ini"), data, error)) << error;
            const std::string saved = read(path("u.ini"));
            // The first save must keep the mark of the file's byte order.
            EXPECT_TRUE(saved.starts_with(bigEndian ? "\xFE\xFF" : "\xFF\xFE"));
            SettingsFileData back;
            // A second save with a changed value checks that a file already rewritten as UTF-16
            // can be read and written again.
            data.record[SettingsRecord::kOn] = 30;
            ASSERT_TRUE(SaveSettingsFile(path("u.ini"), data, error)) << error;
            ASSERT_TRUE(LoadSettingsFile(path("u.ini"), back, error)) << error;
            EXPECT_EQ(back.record[SettingsRecord::kOn], 30);
            EXPECT_EQ(back.legend, data.legend);
            const std::string again = read(path("u.ini"));
            // The foreign key of the other section is still there, encoded in the file's byte
            // order.
            EXPECT_NE(again.find(Utf16("k=v", bigEndian).substr(2)), std::string::npos);
            // An even size means no half UTF-16 unit was written.
            EXPECT_EQ(again.size() % 2, 0u);
        }
    }
}

// Each case is refused as unreadable instead of being taken as a file with no settings. The cases
// are: an odd byte count, unpaired surrogate halves, a NUL in either form, UTF-16 without a mark,
// and an 8-bit file containing NUL.
TEST_F(SettingsFileTest, FilesThatAreNoTextInAKnownEncodingAreRefusedNotReadAsEmpty) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"odd byte count", Utf16("[settings]\r\nOn=5\r\n", false) + "x"},
        {"lone high half", Utf16("[settings]\r\nOn=5\r\n", false, u"\xD800")},
        {"lone low half", Utf16("[settings]\r\nOn=5\r\n", true, u"\xDC00!")},
        {"NUL in UTF-16", Utf16("[settings]\r\nOn=5", false, std::u16string_view(u"\0", 1))},
        {"UTF-16 without mark", Utf16("[settings]\r\nOn=5\r\n", false).substr(2)},
        {"8-bit with NUL", std::string("[settings]\nOn=5\n\0", 17)},
    };
    for (const auto& c : cases) {
        write(path("bad.ini"), c.bytes);
        // The sample record must survive, so nothing from a partly decoded file may be loaded.
        SettingsFileData data = Sample();
        std::string error;
        EXPECT_EQ(ReadSettingsFile(path("bad.ini"), data, nullptr, error),
                  SettingsFileRead::kUnreadable)
            << c.name;
        EXPECT_NE(error.find(path("bad.ini")), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(data.record, Sample().record) << c.name;
        // Nor is such a file replaced by a save.
        EXPECT_FALSE(SaveSettingsFile(path("bad.ini"), Sample(), error)) << c.name;
        EXPECT_EQ(read(path("bad.ini")), c.bytes) << c.name;
    }
}

TEST_F(SettingsFileTest, AFileWithoutSettingsIsToldApartAndLoadsZeros) {
    // The three texts are empty, only another section, and a key outside any section; all three
    // have no [settings] section.
    for (const std::string text : {"", "[other]\nOn=5\n", "On=5\n"}) {
        write(path("n.ini"), text);
        SettingsFileData data = Sample();
        std::string error;
        EXPECT_EQ(ReadSettingsFile(path("n.ini"), data, nullptr, error),
                  SettingsFileRead::kNoSettings);
        EXPECT_NE(error.find(path("n.ini")), std::string::npos) << error;
        // Even on kNoSettings the record is reset to zeros, not left as the sample.
        EXPECT_EQ(data.record, SettingsRecord{});
        // LoadSettingsFile accepts such a file and returns true, unlike an unreadable one.
        EXPECT_TRUE(LoadSettingsFile(path("n.ini"), data, error));  // the window loads it
    }
}

// The numbers record each value as written in the file, so a value the record cannot hold is
// reported with both forms. DynTime 70000 is stored as its low 16 bits, 4464, LED2Logic 256 as 0,
// and Off -1 as 255.
TEST_F(SettingsFileTest, ChangedValuesNameTheNumberAsItStandsInTheFile) {
    write(path("v.ini"),
          "[settings]\nOn=0000000000000020\nDynTime=70000\nLED2Logic=256\nOff=-1\nLG1=abc\n");
    SettingsFileData data;
    SettingsFileNumbers numbers;
    std::string error;
    ASSERT_EQ(ReadSettingsFile(path("v.ini"), data, &numbers, error), SettingsFileRead::kOk);
    EXPECT_EQ(data.record.dynTime(), 70000 & 0xFFFF);
    EXPECT_EQ(data.record[SettingsRecord::kLed2Logic], 0);
    std::vector<std::string> lines;
    for (const ChangedValue& v : ChangedValues(numbers, data.record)) {
        // Each line reads key, number in the file, number in the record.
        lines.push_back(v.key + " " + std::to_string(v.inFile) + " " + std::to_string(v.sent));
    }
    // On=20 is 20 whatever its zeros; a text that is no integer reads as 0.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"DynTime 70000 4464", "LED2Logic 256 0", "Off -1 255"}));
}

// Merging a file over a base record takes only the record keys the file names. LG1 counts as named
// even though its text is no integer, so it still overrides the base with 0.
TEST_F(SettingsFileTest, AFileMergedOverARecordChangesOnlyTheKeysItNames) {
    // Version and Legend are no record keys; LG1 is named, but no integer.
    write(path("p.ini"), "[settings]\nVersion=540\nOff=100\nDynTime=900\nLG1=x\nLegend=L\n");
    SettingsFileData data;
    SettingsFileNumbers numbers;
    std::string error;
    ASSERT_EQ(ReadSettingsFile(path("p.ini"), data, &numbers, error), SettingsFileRead::kOk);
    EXPECT_EQ(KeysNotIntegers(numbers), std::vector<std::string>{"LG1"});
    const std::vector<std::string> notNamed = {
        "Output",     "LED1Logic",  "LED2Logic",  "LED3Logic", "On",  "Vibration",
        "LED1Bright", "LED2Bright", "LED3Bright", "FlashTime", "LG2", "Reaction"};
    // Every record key that the file leaves out is listed. Version and Legend are not listed
    // because they are not record keys.
    EXPECT_EQ(KeysNotNamed(numbers), notNamed);

    // The base is the sample record after the editor rules, so merged bytes are compared with what
    // the editor itself would keep.
    const SettingsRecord base = editor::ApplyEditorRules(Sample().record, false);
    // MergeFileOver returns the keys that were not named, which are the same ones KeysNotNamed
    // lists.
    EXPECT_EQ(MergeFileOver(data, numbers, base), notNamed);
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        const bool fromFile = i == SettingsRecord::kOff || i == SettingsRecord::kDynTimeHigh ||
                              i == SettingsRecord::kDynTimeLow || i == SettingsRecord::kLg1;
        if (!fromFile) {
            // Bytes the file does not name must equal the base byte for byte.
            EXPECT_EQ(data.record[i], base[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(data.record[SettingsRecord::kOff], 100);
    EXPECT_EQ(data.record.dynTime(), 900);
    EXPECT_EQ(data.record[SettingsRecord::kLg1], 0);
    EXPECT_EQ(data.legend, "L");
    EXPECT_EQ(KeysNotNamed(numbers), notNamed);  // merged keys stay not named

    // The base's own numbers change nothing; a value the editor changes
    // says where it came from.
    std::vector<std::string> lines;
    // Editing the merged record changes only On. 105 is the sample's byte 6 (17 × 6 + 3), which
    // came from the base, not from the file. The line names the value in the device and the value
    // sent.
    for (const ChangedValue& v : EditFileRecord(data, numbers, false).changed) {
        lines.push_back(ChangedValueLine(v, ChangedValueUse::Sent));
    }
    EXPECT_EQ(lines, std::vector<std::string>{"On: 105 des Geräts wird als 98 gesendet."});
}

#ifndef _WIN32
// The save runs as "nobody" when the test runs as root, who may write anything.
void RunAsNobody() {
    // Exit code 2, unlike the 1 the test expects, makes a failed setuid fail the test instead of
    // running the save as root.
    if (::geteuid() == 0 && ::setuid(65534) != 0) _exit(2);
}

// The file is read-only, but its folder would allow a new file to be renamed over it. The save
// must still refuse and leave the file as it was.
TEST_F(SettingsFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
    const std::string old = "[settings]\r\nOn=5\r\n";
    write(path("ro.ini"), old);
    ::chmod(path("ro.ini").c_str(), 0444);
    ::chmod(folder_.c_str(), 0777);  // the folder would allow a rename
    // Records inode, owner and mode so the test can tell whether the file was replaced, not just
    // rewritten with the same text.
    struct stat before {};
    ASSERT_EQ(::stat(path("ro.ini").c_str(), &before), 0);
    // The death test runs the body in a child process, so the setuid never changes the user of the
    // test process.
    EXPECT_EXIT(
        {
            RunAsNobody();
            std::string error;
            const bool ok = SaveSettingsFile(path("ro.ini"), Sample(), error);
            std::fputs(error.c_str(), stderr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "nach .*ro.ini kann nicht geschrieben werden: ");
    struct stat after {};
    ASSERT_EQ(::stat(path("ro.ini").c_str(), &after), 0);
    EXPECT_EQ(read(path("ro.ini")), old);
    // An unchanged inode, owner and mode show the file was not replaced by a new one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // A single entry in the folder means no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);
}
#endif

// A file reached by two names is not saved. Replacing one name would leave the other name on the
// old content.
TEST_F(SettingsFileTest, AFileWithSeveralNamesIsNotSplit) {
    const std::string old = "[settings]\r\nOn=5\r\n";
    write(path("a.ini"), old);
    fs::create_hard_link(path("a.ini"), path("b.ini"));
    std::string error;
    EXPECT_FALSE(SaveSettingsFile(path("a.ini"), Sample(), error));
    EXPECT_NE(error.find("nach " + path("a.ini") + " kann nicht geschrieben werden: "),
              std::string::npos)
        << error;
    // The error must give the link count of the file.
    EXPECT_NE(error.find("2 harte Links"), std::string::npos) << error;
    EXPECT_EQ(read(path("a.ini")), old);
    // Both names must still refer to one file.
    EXPECT_TRUE(fs::equivalent(path("a.ini"), path("b.ini")));
    // The folder holds only the two names, with no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2);
}

}  // namespace
}  // namespace zaz

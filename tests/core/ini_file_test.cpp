/*
 * Tests IniFile's tolerant and strict readers, its integer parser, in-place editing, and saving
 * through AtomicFileWriter. The IniSaveTest fixture gives each test its own scratch folder. Its
 * edit helper runs the load, set and save cycle that most save tests use. Save tests check that
 * text comes back byte-stable, that a link is followed to its target while a link planted at a
 * temporary name is not written through, and that leftovers of killed runs are swept. They also
 * check that a failure names the path and the reason and keeps the old file. Tests that need POSIX
 * calls are compiled only off Windows.
 */
#include "core/files/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/files/atomic_file.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

// The input covers the tolerant reading. A key before any section is dropped, and lines starting
// with ';' or '#' are comments. Names match without case and values are trimmed. For a repeated
// key or section, only the first occurrence is seen.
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
    // "stray" stands before the first header, so not even the empty section name reaches it.
    EXPECT_FALSE(ini.has("", "stray"));
    EXPECT_EQ(ini.get("settings", "On", "none"), "none");  // only the first [settings] counts
    EXPECT_EQ(ini.getInt("settings", "Output", -1), 129);
    // "a;b=c" is no integer, so the fallback -1 comes back.
    EXPECT_EQ(ini.getInt("settings", "Legend", -1), -1);
    EXPECT_EQ(ini.getInt("other", "Output", 42), 42);
    // The text has both "[Settings]" and "[settings]", yet one name is listed, spelled as the
    // first.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Settings"}));
    // "output=7" repeats "Output" and is not listed again; keys come in file order.
    EXPECT_EQ(ini.keys("settings"), (std::vector<std::string>{"Output", "Legend"}));
}

// The strict reading keeps views into the file's own text, so a short text
// (held inside the string object) must still be found after it was moved in.
TEST(IniFile, StrictReadingGivesSectionsAndKeysWithTheirLines) {
    IniFile ini;
    std::vector<IniFile::StrictSection> sections;
    std::string error;
    ASSERT_TRUE(
        ini.parseStrict("\xEF\xBB\xBF; note\r\n[ a ]\r\n k = v \r\n\r\n[b]\r\n", sections, error))
        << error;
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "a");
    EXPECT_EQ(sections[0].line, 2);
    ASSERT_EQ(sections[0].keys.size(), 1u);
    EXPECT_EQ(sections[0].keys[0].name, "k");
    EXPECT_EQ(sections[0].keys[0].value, "v");
    EXPECT_EQ(sections[0].keys[0].line, 3);
    EXPECT_EQ(sections[1].name, "b");
    EXPECT_EQ(sections[1].line, 5);
    // After a strict reading, get finds keys as it does after parse.
    EXPECT_EQ(ini.get("a", "k"), "v");

    IniFile tiny;
    // The same sections vector is reused and comes back with only the new text's single section. A
    // last line without an ending still yields its key.
    ASSERT_TRUE(tiny.parseStrict("[s]\nk=1", sections, error));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].keys.at(0).value, "1");
}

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
        {"0000000000000020", 20},
        {"-000000000000000000000001", -1},
        {"0x0000000000000000000000FF", 255},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    // Accepted are an optional sign, decimal digits, and hex after "0x", "0X" or '$', with spaces
    // around. A bare prefix, leftover characters or a value beyond int64 give nullopt. Leading
    // zeros do not count towards overflow, and INT64_MAX passes while one more is refused.
    for (const auto& c : cases) EXPECT_EQ(IniFile::parseInteger(c.text), c.value) << c.text;
}

TEST(IniFile, SetKeepsForeignLinesAndReplacesInPlace) {
    IniFile ini;
    ini.parse("# keep me\n[settings]\nVersion=1\nFoo=bar\n\n[other]\nx=1\n");
    // "Settings"/"version" match "[settings]"/"Version=1" without case, and the line keeps the
    // file's spelling "Version".
    ini.setInt("Settings", "version", 540);  // replaced where it stands, own spelling kept
    // The new key lands after the section's last key line and before its blank line, with the
    // value trimmed from "  Standardwerte " to "Standardwerte".
    ini.set("settings", "Legend", "  Standardwerte ");
    // A section that does not exist is appended at the end of the text together with its key.
    ini.set("new", "k", "v");
    EXPECT_EQ(ini.text(),
              "# keep me\n[settings]\nVersion=540\nFoo=bar\nLegend=Standardwerte\n\n"
              "[other]\nx=1\n[new]\nk=v\n");
}

// The added line takes the CR LF of the parsed text, and the UTF-8 value survives as bytes.
TEST(IniFile, SaveAndLoadRoundTrip) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "zaz_ini_file_test.ini").string();
    IniFile out;
    out.parse("[a]\r\nx=1\r\n");
    out.set("a", "Legend", "Grüße");
    std::string error;
    ASSERT_TRUE(out.save(path, error)) << error;

    IniFile in;
    ASSERT_TRUE(in.load(path, error)) << error;
    EXPECT_EQ(in.get("a", "legend"), "Grüße");
    EXPECT_EQ(in.text(), "[a]\r\nx=1\r\nLegend=Grüße\r\n");  // line ends kept
    std::remove(path.c_str());

    // Once the file is removed, loading fails with the path in the message. Saving into a folder
    // that does not exist also fails with a message.
    EXPECT_FALSE(in.load(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(out.save("/nonexistent-dir/x.ini", error));
    EXPECT_FALSE(error.empty());
}

class IniSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID and test name keep runs and tests apart. A leftover folder of the same name
        // is removed before the fresh one is made.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zaz_ini_save_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Owner rights are restored first so remove_all can delete a folder that a test made
        // read-only.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder_);
    }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    static void write(const std::string& file, const std::string& bytes) {
        zaz::test::WriteWholeFile(file, bytes);
    }
    static std::string read(const std::string& file) { return zaz::test::ReadWholeFile(file); }
    // Loads `file`, sets one key and saves it back.
    static bool edit(const std::string& file, std::string& error) {
        // A failed load returns at once with error set. Otherwise s/k becomes "new" whether it
        // existed or not, and the result is the save's.
        IniFile ini;
        if (!ini.load(file, error)) return false;
        ini.set("s", "k", "new");
        return ini.save(file, error);
    }

    std::filesystem::path folder_;
};

TEST_F(IniSaveTest, TheTextIsStableAcrossSaves) {
    // A last line ending in lone CRs once flipped the whole file to CR LF.
    const std::string texts[] = {"a=1\nb=2\r\r", "a=1\r\nb=2\n", "x\r\n\r\n[s]\r\nk=v"};
    // Each text is loaded and saved twice and must come back byte for byte each round. The texts
    // cover lone CRs at the end, mixed endings, and a last line without an ending.
    for (const std::string& text : texts) {
        write(path("t.ini"), text);
        for (int round = 0; round < 2; ++round) {
            IniFile ini;
            std::string error;
            ASSERT_TRUE(ini.load(path("t.ini"), error)) << error;
            ASSERT_TRUE(ini.save(path("t.ini"), error)) << error;
            EXPECT_EQ(read(path("t.ini")), text) << round;
        }
    }
}

TEST_F(IniSaveTest, AddedLinesFollowTheFileAndALastLineGetsItsEnd) {
    IniFile ini;
    // The text mixes LF and CR LF. As the expected text shows, the ending given to the
    // unterminated "z=1" and to each added line is LF, not the CR LF of the "[t]" header beside
    // them.
    ini.parse("[s]\nk=old\n[t]\r\nz=1");
    ini.set("s", "k2", "v");
    ini.set("t", "y", "2");
    EXPECT_EQ(ini.text(), "[s]\nk=old\nk2=v\n[t]\r\nz=1\ny=2\n");
}

#ifndef _WIN32
TEST_F(IniSaveTest, APlantedLinkIsNeverWrittenThrough) {
    write(path("victim"), "precious");
    write(path("a.ini"), "[s]\nk=old\n");
    // The link sits where the save will first try to create its file.
    std::filesystem::create_symlink(path("victim"), path(".zazplanted.tmp"));
    // The first name handed out is the one where the link to "victim" sits. Every later request
    // gets ".zazsecond1.tmp", so the save can only succeed by moving on to another name.
    std::vector<std::string> names = {".zazplanted.tmp", ".zazsecond1.tmp"};
    SetTemporaryNameSource([&] {
        const std::string name = names.front();
        // The last name is never erased, so any further request gets it again.
        if (names.size() > 1) names.erase(names.begin());
        return name;
    });
    std::string error;
    const bool ok = edit(path("a.ini"), error);
    // The source is cleared before the assertion, so a failed save cannot leave the test's source
    // installed for later tests.
    SetTemporaryNameSource({});
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(read(path("victim")), "precious");
    EXPECT_EQ(read(path("a.ini")), "[s]\nk=new\n");
    // Nothing is left behind but the planted link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 3);
    EXPECT_TRUE(std::filesystem::is_symlink(path(".zazplanted.tmp")));
}

TEST_F(IniSaveTest, TemporaryNamesAreShortAndLeftoversOfKilledRunsGo) {
    // The longest valid name still saves.
    const std::string longName(255, 'n');
    write(path(longName.c_str()), "[s]\nk=old\n");
    std::string error;
    ASSERT_TRUE(edit(path(longName.c_str()), error)) << error;
    EXPECT_EQ(read(path(longName.c_str())), "[s]\nk=new\n");

    // A leftover of a killed run goes with the next save; one that a living
    // writer holds (locked), and files of other names, stay.
    write(path(".zazdeadrun1.tmp"), "half");
    write(path(".zazheldnow1.tmp"), "busy");
    write(path(".zaz-other.tmp"), "not ours");
    // The open descriptor with an exclusive flock plays a writer that still holds its temporary
    // file.
    const int held = ::open(path(".zazheldnow1.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The lock is per open file: a child process stands in for the living writer.
    EXPECT_EXIT(
        {
            std::string childError;
            _exit(edit(path(longName.c_str()), childError) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::close(held);
    // The unlocked leftover is gone. The locked one and the name outside the pattern stay.
    EXPECT_FALSE(std::filesystem::exists(path(".zazdeadrun1.tmp")));
    EXPECT_TRUE(std::filesystem::exists(path(".zazheldnow1.tmp")));
    EXPECT_TRUE(std::filesystem::exists(path(".zaz-other.tmp")));
    // Eight characters between ".zaz" and ".tmp" are recognised; seven are not.
    EXPECT_TRUE(IsTemporaryFileName(".zaz0a1b2c3d.tmp"));
    EXPECT_FALSE(IsTemporaryFileName(".zaz0a1b2c3.tmp"));
}
#endif

// The writer is destroyed without a commit. While it is open, the folder holds the target and its
// temporary file; afterwards only the target, with its old bytes.
TEST_F(IniSaveTest, AWriterStoppedBeforeItsCommitLeavesNothing) {
    write(path("out.bin"), "old image");
    {
        AtomicFileWriter writer;
        std::string reason;
        ASSERT_TRUE(writer.begin(path("out.bin"), reason)) << reason;
        ASSERT_TRUE(writer.write("half an ima", reason)) << reason;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);
    }  // stopped here, as by a handled signal
    EXPECT_EQ(read(path("out.bin")), "old image");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

#ifndef _WIN32
// The save goes through link.ini to real/a.ini and leaves link.ini a link. The rewritten file
// keeps its permission bits 0640.
TEST_F(IniSaveTest, ALinkSavesToItsTargetAndTheModeIsKept) {
    std::filesystem::create_directories(folder_ / "real");
    write(path("real/a.ini"), "[s]\nk=old\n");
    ::chmod(path("real/a.ini").c_str(), 0640);
    std::filesystem::create_symlink("real/a.ini", path("link.ini"));
    std::string error;
    ASSERT_TRUE(edit(path("link.ini"), error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ini")));
    EXPECT_EQ(read(path("real/a.ini")), "[s]\nk=new\n");
    struct stat info {};
    ASSERT_EQ(::stat(path("real/a.ini").c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(IniSaveTest, AWriteThatFailsMidwaySaysWhyAndKeepsTheOldFile) {
    // Over 3000 bytes of old text make the new text larger than the 1000-byte limit, so the write
    // stops partway.
    const std::string old = "[s]\nk=old\n; " + std::string(3000, 'x') + "\n";
    write(path("a.ini"), old);
    // A file size limit stands in for a full disk: the write stops short.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool saved_ok = edit(path("a.ini"), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error.find("nach " + path("a.ini") + " kann nicht geschrieben werden"),
              std::string::npos)
        << error;
    // strerror gives the system's own text for EFBIG, so the check holds in whatever language the
    // C library uses.
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;  // any language
    EXPECT_EQ(read(path("a.ini")), old);
    // Only a.ini remains; the partial temporary file went with the failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

// With a writable file in a read-only folder, no file can be created beside the target. The
// message must blame the folder.
TEST_F(IniSaveTest, AFolderWithoutWriteRightsIsReportedAsSuch) {
    write(path("a.ini"), "[s]\nk=old\n");
    ::chmod(path("a.ini").c_str(), 0666);  // the file itself is writable
    ::chmod(folder_.c_str(), 0555);
    // Root passes every permission check, so the save runs as "nobody".
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0) _exit(2);
            std::string error;
            const bool ok = edit(path("a.ini"), error);
            std::fputs(error.c_str(), stderr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "keine Schreibrechte im Ordner");
    // The failed save leaves the file untouched.
    EXPECT_EQ(read(path("a.ini")), "[s]\nk=old\n");
}
#endif

// load refuses a directory, a device, a missing file and a file above the byte limit. Each message
// holds the path and the reason; on POSIX the missing-file reason follows the C library's language
// through strerror.
TEST_F(IniSaveTest, OnlyRegularFilesAreRead) {
    std::filesystem::create_directories(folder_ / "dir");
    write(path("big"), std::string(2000, 'a'));
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {path("dir"), "ist ein Ordner"},
#ifdef _WIN32
        {"NUL", "ist keine gewöhnliche Datei"},
        {path("missing"), "Datei oder Verzeichnis nicht gefunden"},
#else
        {"/dev/zero", "ist keine gewöhnliche Datei"},
        {path("missing"), std::strerror(ENOENT)},
#endif
        {path("big"), "größer als 1000 Bytes"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        std::string error;
        // The third argument is the byte limit; "big" has 2000 bytes, over the 1000 allowed.
        EXPECT_FALSE(ini.load(c.file, error, 1000)) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace zaz

// The Intel HEX reader on in-memory files read into the two-area update
// image: results, messages, written ranges and the bytes that land.
#include "core/update/hex_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/update/update_image.h"

namespace zaz {
namespace {

// One record with a correct check byte, e.g. Record(0, 0x0030, {2, 0x33, 0x7A}).
std::string Record(int type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
    // Builds count, address high and low bytes, type and data, then appends 0x100 minus their
    // 8-bit sum so that all bytes together sum to 0 modulo 256. For kSample, 03+00+30+00+02+33+7A
    // = 0xE2, and 0x100 - 0xE2 gives 1E. A sum of 0 gives 0x100, which the cast turns into 00.
    std::vector<std::uint8_t> bytes = {
        static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum));
    std::string text = ":";
    char pair[3];
    for (std::uint8_t b : bytes) {
        // Three chars hold two upper-case hex digits and the terminating zero.
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// Makes one data record of `count` copies of `value`, starting at `address`.
std::string Data(std::uint16_t address, std::size_t count, std::uint8_t value = 0x5A) {
    return Record(0, address, std::vector<std::uint8_t>(count, value));
}

const std::string kEof = ":00000001FF";
const std::string kSample = ":0300300002337A1E";  // writes 02 33 7A at 0x0030

struct Range {
    std::uint32_t low;
    std::uint32_t high;
};
// InitHexArea starts an area with low written at its end and high written at its start. These
// reversed pairs therefore mean no byte reached the area; any write lowers low and raises high.
constexpr Range kAppUntouched{image::kApplicationEnd, image::kApplicationStart};
constexpr Range kTopUntouched{image::kTopEnd, image::kTopStart};

// Describes one reader case: the expected return and single message, the written range of each
// area, and spot checks of image bytes. In those checks 0xFF marks a byte no record wrote. The
// last field counts the data bytes in skipped records.
struct HexCase {
    const char* name;
    std::string text;
    int result;
    const char* message;  // "" when none
    Range application;
    Range top;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;  // image address, value
    std::uint64_t skipped = 0;                                  // data bytes of the records skipped
};

// An upper address record of 0x0081 moves data at 0x0000 to 0x00810000, outside both areas, so its
// 4 bytes are skipped until upper address 0 brings 0x3A00 back into the top area. Sixteen bytes at
// 0x39F8 end at 0x3A07 across the area boundary, and 8 at 0x3FFC end past 0x3FFF, so each of those
// records is skipped whole. An empty record at 0x0100 sets low 0x0100 and high 0x00FF, its address
// minus one; at 0x0000 that end wraps and the record is skipped.
std::vector<HexCase> Cases() {
    const std::string badFormat = "hex2bin error: bad record format";
    const std::string tooShort = "hex2bin error: record length too short";
    // A record needs 11 characters (':', count, address, type, check) plus two per data byte, so
    // 93 data bytes make 197 characters, 94 make 199 and 95 make 201. At 199 the line end is read
    // as an empty line, which is a bad format like any empty line, unless the record is the last
    // line. At 201 the record is cut short. Count 0xFF would need 521 characters but has 189. A
    // line end after the last record without an end record fails, while Ctrl-Z right after a
    // record is accepted.
    return {
        {"data closed by the end record",
         kSample + "\n" + kEof + "\n",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {{0x2F, 0xFF}, {0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}, {0x33, 0xFF}}},
        {"nothing after the end record is read",
         kSample + "\n" + kEof + "\n" + "garbage\n" + Data(0x100, 4) + "\n",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {{0x100, 0xFF}}},
        {"no end record, last line without line end",
         kSample,
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {{0x32, 0x7A}}},
        {"no end record, last line with line end",
         kSample + "\n",
         -1,
         "hex2bin error: bad record format",
         {0x30, 0x32},
         kTopUntouched,
         {{0x30, 0x02}}},
        {"empty file",
         "",
         -1,
         "hex2bin error: bad record format",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"lower-case digits",
         ":0300300002337a1e\n:00000001ff\n",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {{0x32, 0x7A}}},
        {"CR LF line ends",
         kSample + "\r\n" + kEof + "\r\n",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {}},
        {"Ctrl-Z after the end record",
         kSample + "\r\n" + kEof + "\r\n\x1A",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {}},
        {"Ctrl-Z line without an end record",
         kSample + "\r\n\x1A",
         -1,
         "hex2bin error: bad record format",
         {0x30, 0x32},
         kTopUntouched,
         {}},
        {"Ctrl-Z right after the last record",
         kSample + "\x1A",
         0,
         "",
         {0x30, 0x32},
         kTopUntouched,
         {}},
        {"leading blank",
         " " + kEof + "\n",
         -1,
         "hex2bin error: bad record format",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"empty line keeps what came before",
         kSample + "\n\n" + kEof + "\n",
         -1,
         "hex2bin error: bad record format",
         {0x30, 0x32},
         kTopUntouched,
         {{0x31, 0x33}}},
        {"line under 11 characters",
         ":000000\n",
         -1,
         "hex2bin error: record length too short",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"line shorter than its count",
         ":10000000AABB\n",
         -1,
         "hex2bin error: record length too short",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"count 0xFF",
         ":FF000000" + std::string(180, '0') + "\n",
         -1,
         "hex2bin error: record length too short",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"wrong check byte",
         ":0300300002337A1F\n",
         -1,
         "hex2bin error: crc checksum error",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"stray character caught by the check",
         ":03003000023G7A1E\n",
         -1,
         "hex2bin error: crc checksum error",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"segment record, even of segment 0",
         Record(2, 0, {0, 0}) + "\n" + kEof + "\n",
         -1,
         "hex2bin error: extended segment address record not supported",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"record type 6",
         Record(6, 0, {}) + "\n",
         -1,
         "hex2bin error: unknown record type 6",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"record type 255",
         Record(255, 0, {}) + "\n",
         -1,
         "hex2bin error: unknown record type 255",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"start records change nothing",
         Record(3, 0, {0, 0, 0x12, 0x34}) + "\n" + Record(5, 0, {0, 0, 0x12, 0x34}) + "\n" + kEof +
             "\n",
         0,
         "",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"upper address moves the following data",
         Record(4, 0, {0x00, 0x81}) + "\n" + Data(0x0000, 4) + "\n" + Record(4, 0, {0, 0}) + "\n" +
             Data(0x3A00, 2, 0x11) + "\n" + kEof + "\n",
         0,
         "",
         kAppUntouched,
         {0x3A00, 0x3A01},
         {{0x0000, 0xFF}, {0x3A00, 0x11}},
         4},
        {"upper address record without its two bytes",
         Record(4, 0, {}) + "\n",
         -1,
         "hex2bin error: bad record format",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"record across the area boundary is skipped whole",
         Data(0x39F8, 16) + "\n" + kEof + "\n",
         0,
         "",
         kAppUntouched,
         kTopUntouched,
         {{0x39F8, 0xFF}, {0x3A00, 0xFF}},
         16},
        {"record past the image end is skipped",
         Data(0x3FFC, 8) + "\n" + kEof + "\n",
         0,
         "",
         kAppUntouched,
         kTopUntouched,
         {{0x3FFC, 0xFF}},
         8},
        {"record going backwards",
         Data(0x0100, 16, 1) + "\n" + Data(0x0010, 4, 2) + "\n" + kEof + "\n",
         0,
         "",
         {0x0010, 0x010F},
         kTopUntouched,
         {{0x0010, 2}, {0x0100, 1}, {0x0014, 0xFF}}},
        {"later records overwrite earlier ones",
         Record(0, 0x10, {0x11, 0x22, 0x33, 0x44}) + "\n" + Record(0, 0x12, {0xAA}) + "\n" + kEof +
             "\n",
         0,
         "",
         {0x10, 0x13},
         kTopUntouched,
         {{0x11, 0x22}, {0x12, 0xAA}, {0x13, 0x44}}},
        {"empty data record counts its address",
         Record(0, 0x0100, {}) + "\n" + kEof + "\n",
         0,
         "",
         {0x0100, 0x00FF},
         kTopUntouched,
         {}},
        {"empty data record at 0 wraps and is skipped",
         Record(0, 0x0000, {}) + "\n" + kEof + "\n",
         0,
         "",
         kAppUntouched,
         kTopUntouched,
         {}},
        {"93 data bytes",
         Data(0x0200, 93) + "\n" + kEof + "\n",
         0,
         "",
         {0x0200, 0x025C},
         kTopUntouched,
         {{0x025C, 0x5A}}},
        {"94 data bytes leave their line end as a line",
         Data(0x0200, 94) + "\n" + kEof + "\n",
         -1,
         "hex2bin error: bad record format",
         {0x0200, 0x025D},
         kTopUntouched,
         {}},
        {"94 data bytes as the last line without line end",
         Data(0x0200, 94),
         0,
         "",
         {0x0200, 0x025D},
         kTopUntouched,
         {}},
        {"95 data bytes",
         Data(0x0200, 95) + "\n" + kEof + "\n",
         -1,
         "hex2bin error: record length too short",
         kAppUntouched,
         kTopUntouched,
         {}},
    };
}

// Each case gets a freshly initialised image with its own message list and skipped counter, and
// hex2bin is given both of its areas.
TEST(HexReader, ReadsEachCaseIntoTheUpdateImage) {
    for (const HexCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        UpdateImage image;
        ASSERT_TRUE(image.init());
        std::istringstream file(c.text);
        std::vector<std::string> messages;
        std::uint64_t skipped = 0;
        EXPECT_EQ(hex2bin(file, 2, image.areas.data(), &messages, &skipped), c.result);
        EXPECT_EQ(skipped, c.skipped);
        if (*c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        } else {
            // The streamed front() is evaluated only when the expectation fails, that is, only
            // when the list is not empty.
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
        EXPECT_EQ(image.application().lowWritten, c.application.low);
        EXPECT_EQ(image.application().highWritten, c.application.high);
        EXPECT_EQ(image.top().lowWritten, c.top.low);
        EXPECT_EQ(image.top().highWritten, c.top.high);
        for (const auto& [address, value] : c.bytes) {
            // Addresses below kTopStart are checked in the application area and the rest in the
            // top area, indexed from the area's start. at() throws, failing the case, if an
            // address lies outside the buffer.
            const HexArea& area = address < image::kTopStart ? image.application() : image.top();
            EXPECT_EQ(area.bytes.at(address - area.start), value) << "at 0x" << std::hex << address;
        }
    }
}

// Without a message list a bad check byte still returns -1.
TEST(HexReader, WorksWithoutAMessageList) {
    UpdateImage image;
    ASSERT_TRUE(image.init());
    std::istringstream file(":0300300002337A1F\n");
    EXPECT_EQ(hex2bin(file, 2, image.areas.data(), nullptr), -1);
}

// The upper address 0x1234 and offset 0x0180 give 0x12340180. The mask 0x00FF leaves 0x80, which
// falls inside the 0x0000-0x00FF area, becomes the storage index and sets both ends of the written
// range.
TEST(HexReader, AppliesTheMaskBeforeMatchingAndStoring) {
    HexArea area;
    ASSERT_EQ(InitHexArea(0x0000, 0x00FF, 0x00FF, 0x00, area), 0);
    std::istringstream file(Record(4, 0, {0x12, 0x34}) + "\n" + Record(0, 0x0180, {7, 8}) + "\n" +
                            kEof + "\n");
    EXPECT_EQ(hex2bin(file, 1, &area, nullptr), 0);
    EXPECT_EQ(area.bytes[0x80], 7);
    EXPECT_EQ(area.bytes[0x81], 8);
    EXPECT_EQ(area.lowWritten, 0x80u);
    EXPECT_EQ(area.highWritten, 0x81u);
}

// 0x3A00 to 0x3FFF inclusive is 0x600 bytes, all filled with the given 0xA5. Freeing releases the
// buffer and zeroes start, end and mask, and a second free returns 0 as well.
TEST(HexArea, InitFillsAndFreeReleases) {
    HexArea area;
    ASSERT_EQ(InitHexArea(0x3A00, 0x3FFF, 0xFFFFFFFF, 0xA5, area), 0);
    EXPECT_EQ(area.bytes.size(), 0x600u);
    EXPECT_EQ(area.bytes.front(), 0xA5);
    EXPECT_EQ(area.bytes.back(), 0xA5);
    EXPECT_EQ(area.lowWritten, 0x3FFFu);
    EXPECT_EQ(area.highWritten, 0x3A00u);
    EXPECT_EQ(FreeHexArea(area), 0);
    EXPECT_FALSE(area.hasBuffer());
    EXPECT_EQ(area.start, 0u);
    EXPECT_EQ(area.end, 0u);
    EXPECT_EQ(area.mask, 0u);
    EXPECT_EQ(FreeHexArea(area), 0);  // twice is harmless
}

// A start above the end fails with -1 and leaves the area without a buffer.
TEST(HexArea, ReversedRangeGetsNoBuffer) {
    HexArea area;
    EXPECT_EQ(InitHexArea(0x100, 0x0FF, 0xFFFFFFFF, 0xFF, area), -1);
    EXPECT_FALSE(area.hasBuffer());
}

}  // namespace
}  // namespace zaz

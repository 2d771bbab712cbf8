#include "core/link/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/link/adapter_search.h"
#include "tests/core/fake_ftdi.h"

namespace zaz {
namespace {

using test::FakeAdapter;
using test::FakeFtdi;
using test::RecordingLog;

struct ChipIdCase {
    std::uint16_t word43, word44;
    std::uint32_t portId;
};

// Expected values worked out by hand: swap each word's bytes, X = A:B, move
// the bits of every byte (old 0..7 -> new 1,6,0,7,3,4,2,5), XOR 0xA5F0F7D1.
TEST(ChipId, PortIdFromEepromWords) {
    const ChipIdCase cases[] = {
        {0x0000, 0x0000, 0xA5F0F7D1},  // 2784032721
        // A = 0x0001 -> X = 0x00010000; byte 0x01 -> 0x02 -> 0x00020000.
        {0x0100, 0x0000, 0xA5F2F7D1},
        // B = 0x00FF -> X = 0x000000FF; every bit set stays 0xFF.
        {0x0000, 0xFF00, 0xA5F0F72E},
        // A = 0x3300; 0x33 (bits 0,1,4,5) -> bits 1,6,3,4 = 0x5A; 0x5A ^ 0xA5 = 0xFF.
        {0x0033, 0x0000, 0xFFF0F7D1},  // 4293982161
        // X = 0x3412CDAB; 34->19, 12->48, CD->A7, AB->F2: 0x1948A7F2 ^ key.
        {0x1234, 0xABCD, 0xBCB85023},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortIdFromEepromWords(c.word43, c.word44), c.portId)
            << std::hex << c.word43 << " " << c.word44;
    }
}

TEST(ChipIdWords, InvertsThePortIdArithmetic) {
    const ChipIdWords zero = EepromWordsForPortId(0xA5F0F7D1);
    EXPECT_EQ(zero.word43, 0);
    EXPECT_EQ(zero.word44, 0);
    for (std::uint32_t portId :
         {0u, 1u, 0x80000000u, 3141592653u, 4000000001u, 0xFFFFFFFFu, 0x12345678u}) {
        const ChipIdWords words = EepromWordsForPortId(portId);
        EXPECT_EQ(PortIdFromEepromWords(words.word43, words.word44), portId) << portId;
    }
}

FakeAdapter Usable(std::uint16_t word44, std::uint32_t type = FtDevice232R) {
    FakeAdapter adapter;
    adapter.type = type;
    adapter.word44 = word44;
    return adapter;
}

std::uint32_t PortOf(std::uint16_t word44) { return PortIdFromEepromWords(0, word44); }

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST(ListAdapters, SkipsOtherTypesBusyAndUnreadableAndKeepsLibraryOrder) {
    FakeFtdi api;
    FakeAdapter other = Usable(1, 6);
    FakeAdapter busy = Usable(3);
    busy.busy = true;
    FakeAdapter unreadable = Usable(4);
    unreadable.eepromFails = true;
    api.adapters = {other, Usable(2, FtDeviceX), busy, unreadable, Usable(5)};

    const auto entries = ListAdapters(api, 50);

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].portId, PortOf(2));
    EXPECT_EQ(entries[0].libraryIndex, 1u);
    EXPECT_EQ(entries[1].portId, PortOf(5));
    EXPECT_EQ(entries[1].libraryIndex, 4u);
    // The other type is never opened; every adapter opened is closed again.
    EXPECT_EQ(api.opened, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Count(api.calls, "close"), 3);
}

TEST(ListAdapters, StopsAtMaximumAndTreatsFailedListAsEmpty) {
    FakeFtdi api;
    api.adapters = {Usable(1), Usable(2), Usable(3)};
    EXPECT_EQ(ListAdapters(api, 2).size(), 2u);
    EXPECT_EQ(api.opened.size(), 2u);

    api.listStatus = FtIoError;
    EXPECT_TRUE(ListAdapters(api, 50).empty());
}

TEST(OpenAdapter, OpensTheChosenAdapterByItsOwnIndexWithLineParameters) {
    FakeFtdi api;
    api.adapters = {Usable(1, 6), Usable(7), Usable(8)};

    const FtHandle handle = OpenAdapter(api, PortOf(8), kLinkBaud);

    EXPECT_EQ(handle, 3u);
    EXPECT_EQ(api.opened.back(), 2u);
    const std::vector<std::string> tail(api.calls.end() - 5, api.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"open 2", "setBaudRate 2400",
                                              "setDataCharacteristics 8 0 0", "setFlowControl 0",
                                              "setTimeouts 1500 0"}));
}

// Opening looks at the same fifty usable adapters that the search lists, so
// every adapter listed can be chosen, and touches none after the match.
TEST(OpenAdapter, LooksAtTheFiftyAdaptersTheSearchListsAndStopsAtTheMatch) {
    FakeFtdi api;
    api.adapters.push_back(Usable(0, 6));  // does not count towards the fifty
    for (std::uint16_t i = 1; i <= 51; ++i) api.adapters.push_back(Usable(i));

    EXPECT_EQ(OpenAdapter(api, PortOf(25), kLinkBaud), 26u);
    EXPECT_EQ(api.opened.back(), 25u);
    EXPECT_EQ(*std::max_element(api.opened.begin(), api.opened.end()), 25u);
    EXPECT_EQ(OpenAdapter(api, PortOf(50), kLinkBaud), 51u);
    api.opened.clear();
    EXPECT_EQ(OpenAdapter(api, PortOf(51), kLinkBaud), 0u);
    EXPECT_EQ(OpenAdapter(api, PortOf(999), kLinkBaud), 0u);
    EXPECT_EQ(*std::max_element(api.opened.begin(), api.opened.end()), 50u);  // never the 51st
}

TEST(ListAdapters, LooksOneBeyondTheMaximumOnlyToSayThatMoreAreAttached) {
    FakeFtdi api;
    for (std::uint16_t i = 1; i <= 52; ++i) api.adapters.push_back(Usable(i));
    bool more = false;
    EXPECT_EQ(ListAdapters(api, kSearchMaxAdapters, &more).size(), 50u);
    EXPECT_TRUE(more);
    EXPECT_EQ(api.opened.size(), 51u);  // stops at the 51st, never the 52nd

    api.adapters.resize(50);
    EXPECT_EQ(ListAdapters(api, kSearchMaxAdapters, &more).size(), 50u);
    EXPECT_FALSE(more);

    RecordingLog log;
    api.adapters.resize(51);
    EXPECT_EQ(SearchAdapters(api, log, &more).size(), 50u);
    EXPECT_TRUE(more);
    ASSERT_EQ(log.lines.size(), 54u);
    EXPECT_EQ(log.lines[1], "50 Ports gefunden:");
    EXPECT_EQ(log.lines[53],
              "Mehr als 50 nutzbare Adapter sind angeschlossen; nur die ersten 50 sind aufgeführt "
              "und wählbar.");
}

TEST(EnsureLink, OpensOnceAndKeepsAnOpenLink) {
    FakeFtdi api;
    api.adapters = {Usable(1), Usable(2)};
    FtHandle link = 0;

    EXPECT_TRUE(EnsureLink(api, link, PortOf(2), kLinkBaud));
    EXPECT_EQ(link, 2u);
    const auto opens = api.opened.size();
    // An open link is used unchanged, whatever port-ID is given.
    EXPECT_TRUE(EnsureLink(api, link, PortOf(1), kLinkBaud));
    EXPECT_EQ(link, 2u);
    EXPECT_EQ(api.opened.size(), opens);

    FtHandle missing = 0;
    EXPECT_FALSE(EnsureLink(api, missing, PortOf(99), kLinkBaud));
    EXPECT_EQ(missing, 0u);
}

TEST(CloseAdapter, GivesUpWaitingWhenTheTransmitQueueNeverDrains) {
    FakeFtdi api;
    VirtualClock clock;
    LinkContext link{api, clock};
    api.txQueue = 5;
    api.closeStatus = FtIoError;

    EXPECT_EQ(CloseAdapter(link, 1), FtIoError);
    EXPECT_EQ(api.calls.back(), "close 1");
    EXPECT_GE(clock.nowMs(), 2000 + 150);
    EXPECT_LE(clock.nowMs(), 2010 + 150);
}

TEST(CloseAdapter, StopsPollingWhenQueueIsEmptyOrStatusFails) {
    for (bool statusFails : {false, true}) {
        FakeFtdi api;
        VirtualClock clock;
        LinkContext link{api, clock};
        api.txQueue = statusFails ? 5 : 0;
        api.statusStatus = statusFails ? FtIoError : FtOk;

        EXPECT_EQ(CloseAdapter(link, 1), FtOk);
        EXPECT_EQ(api.statusCalls, 1);
        EXPECT_EQ(clock.nowMs(), 150);
    }
}

TEST(ByteTransfer, WriteResultCodes) {
    struct Case {
        FtStatus status;
        int shortBy;
        int result;
    };
    const Case cases[] = {{FtOk, 0, 0}, {FtIoError, 0, -1}, {FtOk, 1, -2}, {FtIoError, 3, -2}};
    const std::uint8_t bytes[] = {0xF0, 0xFF, 0xEF};
    for (const auto& c : cases) {
        FakeFtdi api;
        api.writeStatus = c.status;
        api.writeShortBy = c.shortBy;
        EXPECT_EQ(WriteBytes(api, 1, bytes, 3), c.result) << c.status << " " << c.shortBy;
    }
}

TEST(ByteTransfer, ReadReturnsCountOrLibraryError) {
    FakeFtdi api;
    std::uint8_t buffer[42] = {};
    api.readData = {0x11, 0x22};
    EXPECT_EQ(ReadBytes(api, 1, buffer, 42), 2);  // short count is not an error here
    EXPECT_EQ(buffer[1], 0x22);
    EXPECT_EQ(ReadBytes(api, 1, buffer, 42), 0);  // nothing arrived before the time-out
    api.readStatus = FtIoError;
    EXPECT_EQ(ReadBytes(api, 1, buffer, 3), -1);
}

// Every result a message may have to name reads differently; a value the
// link never returns is still named, by its number.
TEST(LinkResultText, NamesEachResult) {
    const struct {
        int result;
        const char* text;
    } cases[] = {
        {link_result::kOk, "in Ordnung"},
        {link_result::kLibraryError, "Fehler der Adapter-Bibliothek"},
        {link_result::kShortWrite, "nicht alle Bytes gesendet"},
        {3, "3 Bytes empfangen"},
        {-7, "unbekanntes Ergebnis -7"},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkResultText(c.result), c.text) << c.result;
}

TEST(SetCbusPins, ChangesOnlyTheNamedPins) {
    struct Case {
        std::uint8_t pins, change, mask;
    };
    const Case cases[] = {
        {0x00, 0x88, 0xF8},  // CBUS3 high, the other three low
        {0x0F, 0x80, 0xF7},  // CBUS3 low, the others kept high
        {0x03, 0x44, 0xF7},  // CBUS2 high, CBUS0/1 kept
        {0x0C, 0x40, 0xF8},  // CBUS2 low, CBUS3 kept
        {0xF5, 0x00, 0xF5},  // no change; only the lower nibble of the levels counts
    };
    for (const auto& c : cases) {
        FakeFtdi api;
        api.pins = c.pins;
        EXPECT_EQ(SetCbusPins(api, 1, cbus::kAllOutputs, c.change), 0);
        EXPECT_EQ(api.lastMask, c.mask) << std::hex << int{c.pins} << " " << int{c.change};
        EXPECT_EQ(api.lastMode, kFtBitModeCbusBitbang);
    }
}

TEST(SetCbusPins, FailsWhenPinModeCannotBeReadOrSet) {
    FakeFtdi api;
    api.getBitModeStatus = FtIoError;
    EXPECT_EQ(SetCbusPins(api, 1, cbus::kAllOutputs, cbus::kSupplyOn), -1);
    EXPECT_EQ(api.lastMode, 0);  // nothing was set from unknown levels

    api.getBitModeStatus = FtOk;
    api.setBitModeStatus = FtIoError;
    EXPECT_EQ(SetCbusPins(api, 1, cbus::kAllOutputs, cbus::kSupplyOn), -1);
}

TEST(SearchAdapters, WritesTheReportForEachUsableAdapter) {
    FakeFtdi api;
    FakeAdapter high;
    high.word43 = 0x0033;  // port-ID 4293982161, above the signed range
    api.adapters = {Usable(0), Usable(1, 6), high};
    test::RecordingLog log;

    const auto entries = SearchAdapters(api, log);

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].libraryIndex, 2u);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "------ Suche Ports ------", "2 Ports gefunden:", "1. port-ID: 2784032721",
                  "2. port-ID: 4293982161", "-----------------------------------"}));
}

TEST(SearchAdapters, ReportsNoneFound) {
    FakeFtdi api;
    test::RecordingLog log;
    EXPECT_TRUE(SearchAdapters(api, log).empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"------ Suche Ports ------", "0 Ports gefunden:",
                                                   "-----------------------------------"}));
}

TEST(SearchAdapters, SaysHowManyAdaptersTheSystemRefusedAndWhatHelps) {
    // Two adapters without permission and one busy: only the two are
    // counted, since a busy adapter needs no udev rule.
    FakeFtdi api;
    FakeAdapter denied;
    denied.accessDenied = true;
    FakeAdapter busy;
    busy.busy = true;
    api.adapters = {denied, Usable(1), busy, denied};
    test::RecordingLog log;

    const auto entries = SearchAdapters(api, log);

    ASSERT_EQ(entries.size(), 1u);
    // The report as always, then the two lines of the note.
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[3], "-----------------------------------");
    EXPECT_EQ(log.lines[4],
              "2 FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert.");
    for (const char* remedy : {"60-zazodur-adapters.rules", "plugdev", "wieder anstecken"}) {
        EXPECT_NE(log.lines[5].find(remedy), std::string::npos) << log.lines[5];
    }
    EXPECT_EQ(AccessDeniedLines(api), (std::vector<std::string>{log.lines[4], log.lines[5]}));

    api.adapters = {Usable(1), busy};
    EXPECT_TRUE(AccessDeniedLines(api).empty());
}

}  // namespace
}  // namespace zaz

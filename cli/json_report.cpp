/*
 * Collects what one command learns into an ordered JSON object behind a pimpl and writes it once,
 * in print, with the outcome and exit status added. Each setter fills its own top-level keys.
 * ordered_json keeps insertion order, so members appear in the order the command reported them.
 * For monitor and test-output, each reading is written at once as one compact line, and the final
 * document is compact too, which makes the whole output JSON lines. Other commands get a single
 * document indented by two spaces.
 */
#include "cli/json_report.h"

#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "core/text/text_encoding.h"
#include "core/text/translate.h"

namespace zaz::cli {

using Json = nlohmann::ordered_json;

// Hidden behind unique_ptr so the header needs no JSON include.
struct JsonReport::Data {
    Json document;
    bool perReading = false;  // JSON lines: the document is the last line
    // Count of reading lines written so far. It numbers each line from 1 and becomes the readings
    // total in print.
    int readings = 0;
    // Set by adapterLost. It changes the outcome name only when the final status is
    // kExitNoAdapter.
    bool adapterLost = false;
};

namespace {

// For example, 130 (Ctrl-C) gives "stopped", while exactly 128 or any other unlisted status gives
// "failure".
const char* OutcomeName(int exitStatus) {
    switch (exitStatus) {
        case kExitOk:
            return "ok";
        case kExitDevice:
            return "device-failure";
        case kExitUsage:
            return "usage-error";
        case kExitFile:
            return "file-error";
        case kExitNoAdapter:
            return "no-adapter";
    }
    // 128 + N: stopped by a signal at a safe point.
    return exitStatus > 128 ? "stopped" : "failure";
}

// The settings by file key in the record's byte order; "DynTime" once, in
// milliseconds, as the settings file holds it.
Json SettingsObject(const SettingsRecord& record) {
    // Walks every cell index of the record. The DynTime low cell is skipped, and the high cell's
    // slot carries the combined dynTime() value under the high cell's field name.
    Json settings = Json::object();
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (i == SettingsRecord::kDynTimeLow) continue;
        const int value = i == SettingsRecord::kDynTimeHigh ? record.dynTime() : record[i];
        settings[std::string(SettingsRecord::kFieldNames[i])] = value;
    }
    return settings;
}

// Lists the names of the set bits in table order. A status with only the input-1 and button bits
// set gives ["input1", "button"], and zero gives an empty array.
Json StatusBits(std::uint8_t status) {
    namespace sb = status_block;
    const struct {
        std::uint8_t bit;
        const char* name;
    } bits[] = {{sb::kInput1, "input1"},      {sb::kInput2, "input2"},    {sb::kLedRed, "led_red"},
                {sb::kLedGreen, "led_green"}, {sb::kLedBlue, "led_blue"}, {sb::kButton, "button"},
                {sb::kOutput, "output"}};
    Json names = Json::array();
    for (const auto& b : bits) {
        if (status & b.bit) names.push_back(b.name);
    }
    return names;
}

// Only the device ID is written as a raw value. The firmware, required manager and vibration
// entries are the label texts from IdentityLabelTexts.
Json IdentityObject(const IdentityBlock& identity) {
    const IdentityTexts texts = IdentityLabelTexts(identity);
    return Json{{"id", identity.deviceId},
                {"firmware", texts.version},
                {"required_manager", texts.required},
                {"vibration", texts.vibration}};
}

// `first` and `second` name the two sides. sent passes "file"/"sent" and differences passes
// "device"/"file", so an entry reads e.g. {"key", "device", "file"}.
Json Differences(const std::vector<FieldDifference>& differences, const char* first,
                 const char* second) {
    Json list = Json::array();
    for (const FieldDifference& d : differences) {
        list.push_back(Json{{"key", d.key}, {first, d.first}, {second, d.second}});
    }
    return list;
}

// The low and high written values are added only for an area holding data, so an empty area shows
// only start, end and written false.
Json AreaObject(const HexArea& area) {
    Json object{{"start", area.start}, {"end", area.end}, {"written", area.written()}};
    if (area.written()) {
        object["low_written"] = area.lowWritten;
        object["high_written"] = area.highWritten;
    }
    return object;
}

// These names are part of the JSON output that scripts read. A value outside the switch gives
// "unknown", as in the other name mappings below.
const char* CalibrationEndName(CalibrationEnd end) {
    switch (end) {
        case CalibrationEnd::ReadFailed:
            return "read-failed";
        case CalibrationEnd::NoLink:
            return "no-link";
        case CalibrationEnd::FastFailed:
            return "fast-failed";
        case CalibrationEnd::VerifyReadFailed:
            return "verify-read-failed";
        case CalibrationEnd::RestoreFailed:
            return "restore-failed";
        case CalibrationEnd::HistoryUnread:
            return "history-unread";
        case CalibrationEnd::DateKept:
            return "date-kept";
        case CalibrationEnd::DateWritten:
            return "date-written";
        case CalibrationEnd::Stopped:
            return "stopped";
        case CalibrationEnd::AdapterLost:
            return "adapter-lost";
    }
    return "unknown";
}

const char* VersionOutcomeName(VersionOutcome outcome) {
    switch (outcome) {
        case VersionOutcome::Compatible:
            return "compatible";
        case VersionOutcome::Incompatible:
            return "incompatible";
        case VersionOutcome::BadCheck:
            return "bad-check-byte";
        case VersionOutcome::NoReply:
            return "no-reply";
        case VersionOutcome::AdapterLost:
            return "adapter-lost";
    }
    return "unknown";
}

const char* TransferName(TransferOutcome outcome) {
    switch (outcome) {
        case TransferOutcome::Programmed:
            return "programmed";
        case TransferOutcome::ProgrammedAfterResends:
            return "programmed-after-resends";
        case TransferOutcome::NothingToSend:
            return "nothing-to-send";
        case TransferOutcome::HandshakeFailed:
            return "handshake-failed";
        case TransferOutcome::UnknownAnswer:
            return "unknown-answer";
        case TransferOutcome::TooManyFaultyAnswers:
            return "too-many-faulty-answers";
        case TransferOutcome::EndFrameLost:
            return "end-frame-lost";
        case TransferOutcome::Stopped:
            return "stopped";
        case TransferOutcome::AdapterLost:
            return "adapter-lost";
    }
    return "unknown";
}

const char* TickName(TestTick tick) {
    switch (tick) {
        case TestTick::Idle:
            return "idle";
        case TestTick::Waiting:
            return "waiting";
        case TestTick::Switched:
            return "switched";
        case TestTick::TimedOut:
            return "timed-out";
    }
    return "unknown";
}

// Zero-padded ISO form, e.g. (5, 3, 7) gives "0005-03-07".
std::string Date(int year, int month, int day) {
    return Format("%04d-%02d-%02d", year, month, day);
}

// Text that is not valid UTF-8 (a file name) is written with replacement
// characters rather than failing the document.
std::string Dump(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// "command" is always the first member. Only monitor and test-output switch the report to JSON
// lines.
JsonReport::JsonReport(std::ostream& out, const std::string& command)
    : out_(out), data_(std::make_unique<Data>()) {
    data_->document["command"] = command;
    data_->perReading = command == "monitor" || command == "test-output";
}

// Defaulted here, where Data is complete, because unique_ptr's deleter needs the full type.
JsonReport::~JsonReport() = default;

void JsonReport::portId(std::uint32_t id) { data_->document["port_id"] = id; }

void JsonReport::adapters(const std::vector<AdapterEntry>& found, bool moreAttached) {
    Json ids = Json::array();
    for (const AdapterEntry& entry : found) ids.push_back(entry.portId);
    data_->document["port_ids"] = ids;
    data_->document["more_adapters_attached"] = moreAttached;
}

// Merges key by key into "device", which operator[] creates on first use, so identity and device
// can both add keys without replacing each other.
void JsonReport::identity(const IdentityBlock& identity) {
    Json& device = data_->document["device"];
    const Json fields = IdentityObject(identity);
    for (const auto& [key, value] : fields.items()) device[key] = value;
}

void JsonReport::device(const StatusBlock& block) {
    // Identity keys go in first, so the device member starts with id and firmware, followed by
    // kind, counter and the rest.
    identity(block.identity);
    Json& device = data_->document["device"];
    device["kind"] = block.sensitivityDevice() ? "sensitivity" : "measuring";
    device["counter"] = block.counter;
    device["status"] = block.status;
    device["status_bits"] = StatusBits(block.status);
    device["levels"] = Json{{"t", block.t},
                            {"tk", block.tk},
                            {"temp", block.temp},
                            {"ton", block.ton},
                            {"toff", block.toff}};
    device["references"] = block.references;
    device["needs_calibration"] = block.needsCalibration();
    data_->document["settings"] = SettingsObject(block.settings);
}

void JsonReport::kept(const std::vector<std::string>& keys) { data_->document["kept"] = keys; }

// For example, a write that stopped after 10 cells gives "sent" null and "cells_written" 10. A
// full write gives the record and no cells_written key.
void JsonReport::sent(const SettingsRecord& record, const std::vector<FieldDifference>& adjusted,
                      const std::vector<std::size_t>& notHeld, int cellsWritten) {
    if (cellsWritten < static_cast<int>(SettingsRecord::kSize)) {
        data_->document["sent"] = nullptr;
        data_->document["cells_written"] = cellsWritten;
    } else {
        data_->document["sent"] = SettingsObject(record);
    }
    data_->document["adjusted"] = Differences(adjusted, "file", "sent");
    Json cells = Json::array();
    // Each index must be below kSize, because it selects the cell's field name from kFieldNames.
    for (std::size_t i : notHeld) {
        cells.push_back(Json{{"cell", i}, {"key", std::string(SettingsRecord::kFieldNames[i])}});
    }
    data_->document["not_held"] = cells;
}

void JsonReport::differences(const std::vector<FieldDifference>& differences) {
    data_->document["differences"] = Differences(differences, "device", "file");
}

// A missing reference becomes null, so the array keeps each reference at its position.
// date_written appears only when the calibration ended by writing the date.
void JsonReport::calibration(const CalibrationResult& result) {
    Json references = Json::array();
    for (const auto& reference : result.references) {
        references.push_back(reference ? Json(*reference) : Json(nullptr));
    }
    Json calibration{{"end", CalibrationEndName(result.end)},
                     {"references", references},
                     {"reaction", result.reaction ? Json(*result.reaction) : Json(nullptr)}};
    if (result.end == CalibrationEnd::DateWritten) {
        calibration["date_written"] = Date(result.date.year, result.date.month, result.date.day);
    }
    data_->document["calibration"] = calibration;
}

void JsonReport::history(const DeviceInfo& info) {
    Json history{{"calibrated", info.calibrated}, {"date_unread", info.dateUnread}};
    if (info.calibrated) {
        // The device's year is added to 2000 to form the four-digit year.
        history["first_calibrated"] = Date(2000 + info.year, info.month, info.day);
        std::string tester;
        // Each tester byte is taken as a Windows-1252 character and converted to UTF-8, so that
        // the JSON text stays valid.
        for (std::uint8_t byte : info.tester) tester += Cp1252CharToUtf8(byte);
        history["tester"] = tester;
    }
    // A count the device did not give becomes null rather than being left out, so scripts can tell
    // "unread" from zero.
    const auto count = [](const std::optional<std::uint8_t>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    history["calibrations"] = count(info.calibrations);
    history["updates"] = count(info.updates);
    history["failed_reads"] = info.failedReads;
    data_->document["history"] = history;
}

void JsonReport::version(const VersionResult& result) {
    Json version{{"outcome", VersionOutcomeName(result.outcome)}};
    // Identity fields come only with a decoded reply, whether compatible or not. They are merged
    // flat into the version object next to the outcome.
    if (result.outcome == VersionOutcome::Compatible ||
        result.outcome == VersionOutcome::Incompatible) {
        const Json fields = IdentityObject(result.identity);
        for (const auto& [key, value] : fields.items()) version[key] = value;
    }
    data_->document["version"] = version;
}

void JsonReport::cells(const CellListing& listing) {
    Json cells = Json::array();
    for (const CellReading& cell : listing.answered) {
        cells.push_back(Json{{"address", cell.address}, {"value", cell.value}});
    }
    data_->document["cells"] = cells;
    // The addresses that gave no answer are listed next to the answered cells, as the listing
    // holds them.
    data_->document["unanswered"] = listing.unanswered;
}

void JsonReport::cellWritten(int address, int value) {
    data_->document["written"] = Json{{"address", address}, {"value", value}};
}

void JsonReport::image(const std::string& path, const UpdateImage& image, int blocks) {
    data_->document["file"] = path;
    data_->document["areas"] =
        Json{{"application", AreaObject(image.application())}, {"top", AreaObject(image.top())}};
    data_->document["blocks"] = blocks;
    data_->document["skipped_bytes"] = image.skippedBytes;
}

void JsonReport::transfer(TransferOutcome outcome) {
    data_->document["transfer"] = TransferName(outcome);
}

void JsonReport::member(const std::string& key, const std::string& jsonText) {
    // Parsed with exceptions off, so malformed text does not throw here.
    data_->document[key] = Json::parse(jsonText, nullptr, false);
}

bool JsonReport::reading(const StatusBlock& block) {
    namespace sb = status_block;
    const std::uint8_t s = block.status;
    // The pre-increment numbers readings from 1. The status bits are split into an [input1,
    // input2] array and leds by colour, and "level" carries block.tk.
    const Json line{{"reading", ++data_->readings},
                    {"inputs", {(s & sb::kInput1) != 0, (s & sb::kInput2) != 0}},
                    {"leds",
                     {{"red", (s & sb::kLedRed) != 0},
                      {"green", (s & sb::kLedGreen) != 0},
                      {"blue", (s & sb::kLedBlue) != 0}}},
                    {"button", (s & sb::kButton) != 0},
                    {"output", (s & sb::kOutput) != 0},
                    {"level", block.tk},
                    {"ton", block.ton},
                    {"toff", block.toff}};
    // Flushed per line so a reader of the pipe sees each reading as it comes. good() turns false
    // once the stream failed, e.g. on a closed pipe, which ends the reading loop of the caller.
    out_ << Dump(line, -1) << '\n' << std::flush;
    return out_.good();
}

bool JsonReport::outputTestReading(const StatusBlock& block, TestTick tick) {
    const Json line{{"reading", ++data_->readings},
                    {"output", (block.status & status_block::kOutput) != 0},
                    {"test", TickName(tick)}};
    // Same line discipline as reading, sharing its counter. Only the output bit and the test's
    // tick state are written.
    out_ << Dump(line, -1) << '\n' << std::flush;
    return out_.good();
}

void JsonReport::adapterLost() { data_->adapterLost = true; }

void JsonReport::print(int exitStatus) {
    Json& document = data_->document;
    // "readings" is added only in per-reading mode, as the total of the lines already written.
    if (data_->perReading) document["readings"] = data_->readings;
    // For example, adapterLost followed by status 4 gives "adapter-lost", while adapterLost
    // followed by status 1 still gives "device-failure".
    const bool lost = data_->adapterLost && exitStatus == kExitNoAdapter;
    document["outcome"] = lost ? "adapter-lost" : OutcomeName(exitStatus);
    document["exit_status"] = exitStatus;
    out_ << Dump(document, data_->perReading ? -1 : 2) << '\n' << std::flush;
}

}  // namespace zaz::cli

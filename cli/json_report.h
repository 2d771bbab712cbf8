#pragma once
// The machine-readable result of a command under --json: what the command
// learnt (port-ID, device, settings by file key, differences, calibration,
// image) collected while it runs, printed as one JSON document at its end.
// monitor and test-output print one JSON object per reading as well, one a
// line, before the document.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/settings/settings_fields.h"
#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/service/calibration.h"
#include "core/service/eeprom_cells.h"
#include "core/service/output_test.h"
#include "core/service/version_info.h"
#include "core/settings/status_block.h"
#include "core/update/block_transfer.h"
#include "core/update/update_image.h"

namespace zaz::cli {

class JsonReport {
public:
    JsonReport(std::ostream& out, const std::string& command);
    ~JsonReport();
    JsonReport(const JsonReport&) = delete;
    JsonReport& operator=(const JsonReport&) = delete;

    void portId(std::uint32_t id);
    void adapters(const std::vector<AdapterEntry>& found, bool moreAttached);
    void identity(const IdentityBlock& identity);
    // The device as the connect read it: identity, kind, counter, status,
    // levels, references and the settings by file key.
    void device(const StatusBlock& block);
    // send, verify: the record keys the file does not name, whose values
    // the device keeps.
    void kept(const std::vector<std::string>& keys);
    // send: keys the editor rules changed on the way, the cells that do not
    // hold what was sent. Writes that stopped part-way (`cellsWritten` below
    // the record's size) name no settings as sent, only how many cells went.
    void sent(const SettingsRecord& record, const std::vector<FieldDifference>& adjusted,
              const std::vector<std::size_t>& notHeld, int cellsWritten);
    // verify: the differing keys, device value first.
    void differences(const std::vector<FieldDifference>& differences);
    void calibration(const CalibrationResult& result);
    void history(const DeviceInfo& info);
    void version(const VersionResult& result);
    void cells(const CellListing& listing);
    void cellWritten(int address, int value);
    void image(const std::string& path, const UpdateImage& image, int blocks);
    void transfer(TransferOutcome outcome);
    // The adapter failed during the work: the outcome of exit status 4 is
    // "adapter-lost" instead of "no-adapter".
    void adapterLost();
    // A member given as JSON text (provision's devices and summary).
    void member(const std::string& key, const std::string& jsonText);

    // One line per reading; false when standard output took nothing more.
    bool reading(const StatusBlock& block);
    bool outputTestReading(const StatusBlock& block, TestTick tick);

    // The document with the outcome and the exit status.
    void print(int exitStatus);

private:
    struct Data;
    std::ostream& out_;
    std::unique_ptr<Data> data_;
};

}  // namespace zaz::cli

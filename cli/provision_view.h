#pragma once
// What provision shows while it runs and at its end. On a terminal one line
// per adapter, rewritten in place (port-ID, step, the update's block count,
// outcome); elsewhere one line per step event, prefixed with the port-ID.
// Then the summary table.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zaz::cli {

struct AdapterView {
    std::uint32_t portId = 0;
    std::string step;  // the step running or last finished
    int block = 0;     // the update's block, 0 outside it
    int blocks = 0;
    std::string outcome;  // empty while the adapter runs or waits
    bool started = false;
};

struct SummaryRow {
    std::uint32_t portId = 0;
    std::string deviceId;    // "-" when unknown
    std::string firmware;    // "V4.2 -> V4.3", "V4.2", "-"
    std::string settings;    // "geprüft", "abweichend", "-"
    std::string references;  // after calibration, "-" without
    std::string outcome;
    std::string state;  // where the run left the device: "Betriebsmodus", "Updatemodus", ...
    double seconds = 0;
};

class ProvisionView {
public:
    ProvisionView(std::ostream& out, bool inPlace) : out_(out), inPlace_(inPlace) {}
    bool inPlace() const { return inPlace_; }

    // One line of the step event in line mode; nothing in place.
    void stepEvent(std::uint32_t portId, const std::string& text);
    // Redraws the adapters' lines in place, at most ten times a second
    // unless `now`.
    void refresh(const std::vector<AdapterView>& adapters, bool now = false);

    static void printSummary(std::ostream& out, const std::vector<SummaryRow>& rows);

private:
    std::string lineOf(const AdapterView& adapter) const;

    std::ostream& out_;
    bool inPlace_;
    std::size_t drawn_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace zaz::cli

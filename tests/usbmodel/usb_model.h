#pragma once
// USB-level model of FT232R and FT-X adapters, as the chip behaves on the
// wire: the descriptors it reports, the vendor control requests it answers
// and the bulk packets it sends, each IN packet led by the two modem-status
// bytes. Behind each adapter sits the simulated bench's adapter (pins, line,
// device), so the device answers here exactly as it does under --simulate;
// time is the system clock, because libftdi's time-outs are real.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_adapter.h"
#include "core/clock.h"

namespace zaz::usbmodel {

inline constexpr std::uint16_t kVendorFtdi = 0x0403;
inline constexpr int kPacketSize = 64;  // full-speed bulk packet
inline constexpr int kStatusBytes = 2;  // modem status, line status
inline constexpr std::uint8_t kInEndpoint = 0x81;
inline constexpr std::uint8_t kOutEndpoint = 0x02;
// The device's UART still decodes bytes whose rate is this far off its own.
inline constexpr double kRateTolerance = 0.03;

// The chip's baud rate from the divisor a SET_BAUD_RATE request carries
// (wValue, and bit 0 of wIndex for the third fraction bit) on a 3 MHz base.
double RateFromDivisor(std::uint16_t value, std::uint16_t index, int divisorError);

// What a control or bulk transfer ends with: a byte count, or a negative
// libusb error code.
using UsbResult = int;

class ModelAdapter {
public:
    ModelAdapter(const AdapterConfig& config, std::uint8_t bus, std::uint8_t address);

    std::uint16_t productId() const { return productId_; }
    std::uint16_t release() const { return release_; }
    std::uint8_t bus() const { return bus_; }
    std::uint8_t address() const { return address_; }
    const std::string& serial() const { return sim_.config().serialNumber; }
    const std::string& description() const { return sim_.config().description; }
    SimAdapter& sim() { return sim_; }

    // The kernel's serial driver on the interface: bound until a program
    // detaches it, bound again when that program lets go with reattach on.
    bool driverBound = true;
    int driverDetaches = 0;
    // The device node's permissions keep this user out: opening it fails
    // with an access error, as without the udev rule.
    bool accessDenied = false;

    // Interface claimed by a program; busy adapters are claimed elsewhere.
    UsbResult claim(Clock& clock);
    void release(Clock& clock);
    bool claimed() const { return claimed_; }

    UsbResult controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         Clock& clock, int divisorError);
    UsbResult controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, int length, Clock& clock);
    UsbResult bulkOut(const std::uint8_t* data, int length, Clock& clock);
    UsbResult bulkIn(std::uint8_t* data, int length, Clock& clock);

    double lineRate() const { return rate_; }
    int latencyMs() const { return latencyMs_; }
    std::uint16_t flowControl() const { return flow_; }
    // Bytes written that had not left the chip when the program let go.
    int bytesDroppedAtRelease() const { return droppedAtRelease_; }

private:
    void setRate(double rate);
    // Modem status (0x01: no modem lines raised) and line status, whose
    // THRE and TEMT bits say the transmitter is empty.
    void statusBytes(std::uint8_t* out);

    SimAdapter sim_;
    std::uint16_t productId_;
    std::uint16_t release_;
    std::uint8_t bus_;
    std::uint8_t address_;
    bool claimed_ = false;
    double rate_ = 9600;
    int latencyMs_ = 16;  // the chip's power-on latency timer
    std::uint16_t flow_ = 0;
    std::int64_t lastFlushUs_ = 0;
    int droppedAtRelease_ = 0;
};

// The bench behind the library: adapters in bus order, model parameters.
class UsbModel {
public:
    // Reads ZAZODUR_USBMODEL_BENCH (a bench file; unset: the default bench)
    // and ZAZODUR_USBMODEL_DIVISOR_ERROR (added to every baud divisor the
    // chips receive, to show that a wrong rate is caught) and
    // ZAZODUR_USBMODEL_ACCESS_DENIED (how many adapters, from the first,
    // this user may not open) and ZAZODUR_USBMODEL_OPEN_LOG (a file that
    // every interface claim appends `<pid> <serial>` to, one line each).
    // The log records claims, not opens: a real adapter is taken from
    // everybody else by its claim, while an open that only reads string
    // descriptors (as every listing does) takes it from nobody. Each process
    // has its own model, so this file is where processes that share a bench
    // see each other's claims.
    static UsbModel& instance();

    // Replaces the adapters by a bench file's (empty path: the default
    // bench); false with the adapters gone when the file is invalid.
    bool load(const std::string& benchPath, std::string& error);

    std::vector<std::unique_ptr<ModelAdapter>>& adapters() { return adapters_; }
    ModelAdapter* adapter(int position);
    Clock& clock() { return clock_; }
    // Appends this process's claim of the adapter to the open log, if set.
    void logClaim(const ModelAdapter& adapter) const;
    int divisorError = 0;
    int accessDenied = 0;

private:
    UsbModel();

    SystemClock clock_;
    std::string openLog_;
    std::vector<std::unique_ptr<ModelAdapter>> adapters_;
};

}  // namespace zaz::usbmodel

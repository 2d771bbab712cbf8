/*
 * Records each call to the wrapped adapter library as one text line. Every method calls the inner
 * library first, then builds the line from the arguments and the values the call returned. It
 * passes the inner status through line, which adds the elapsed time and any failure code, and
 * hands that status back to the caller. line also remembers the errno of the first failed write so
 * that finish can report it. getStatus keeps the last written poll in lastStatus_ to drop repeats,
 * and close clears it.
 */
#include "backends/trace/trace_ftdi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zaz {

namespace {

std::string Hex(unsigned value, int digits) {
    char text[16];
    // The width is a minimum: Hex(5, 2) gives "05", and a value wider than digits keeps every
    // digit. Sixteen chars hold any 32-bit value.
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// "read 3" + " f0 ff ef": the argument list with its bytes, if any.
std::string WithBytes(std::string text, const std::uint8_t* data, std::uint32_t count) {
    // The leading blank appears only with bytes, so an empty write shows just "write".
    if (count > 0) text += ' ' + HexBytes(data, count);
    return text;
}

}  // namespace

std::string HexBytes(const std::uint8_t* data, std::uint32_t count) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += Hex(data[i], 2);
    }
    return text;
}

TraceFtdi::TraceFtdi(std::unique_ptr<FtdiApi> inner, std::unique_ptr<std::ostream> out,
                     Clock& clock)
    : inner_(std::move(inner)), out_(std::move(out)), clock_(clock), startUs_(clock.nowUs()) {}

FtStatus TraceFtdi::line(const std::string& text, FtStatus status) {
    *out_ << (clock_.nowUs() - startUs_) / 1000 << ' ' << text;
    if (status != FtOk) *out_ << " status " << status;
    *out_ << '\n' << std::flush;
    // A failed stream does not always set errno, so EIO stands in. failure_ becomes nonzero, which
    // means onFailure_ fires once and later failures keep the first reason.
    if (!*out_ && failure_ == 0) {
        failure_ = errno ? errno : EIO;
        if (onFailure_) onFailure_(std::strerror(failure_));
    }
    return status;
}

bool TraceFtdi::finish(std::string& reason) {
    out_->flush();
    // Catches a failure that shows up only on this final flush.
    if (!*out_ && failure_ == 0) failure_ = errno ? errno : EIO;
    if (failure_ == 0) return true;
    reason = std::strerror(failure_);
    return false;
}

FtStatus TraceFtdi::createDeviceInfoList(std::uint32_t& count) {
    count = 0;  // shown even when the library leaves it unset
    const FtStatus s = inner_->createDeviceInfoList(count);
    return line("list " + std::to_string(count), s);
}

FtStatus TraceFtdi::getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
    const FtStatus s = inner_->getDeviceInfoDetail(index, detail);
    return line("detail " + std::to_string(index) + ' ' + std::to_string(detail.type), s);
}

FtStatus TraceFtdi::open(std::uint32_t index, FtHandle& handle) {
    const FtStatus s = inner_->open(index, handle);
    return line((s == FtOk ? "open " : "open-failed ") + std::to_string(index), s);
}

FtStatus TraceFtdi::close(FtHandle handle) {
    // After a close the next status poll is written even if its answer matches the last one before
    // it.
    lastStatus_.clear();
    return line("close", inner_->close(handle));
}

FtStatus TraceFtdi::setBaudRate(FtHandle handle, std::uint32_t baud) {
    return line("baud " + std::to_string(baud), inner_->setBaudRate(handle, baud));
}

FtStatus TraceFtdi::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                           std::uint8_t stopBits, std::uint8_t parity) {
    const FtStatus s = inner_->setDataCharacteristics(handle, wordLength, stopBits, parity);
    return line("line " + std::to_string(wordLength) + ' ' + std::to_string(stopBits) + ' ' +
                    std::to_string(parity),
                s);
}

FtStatus TraceFtdi::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                   std::uint8_t xoff) {
    const FtStatus s = inner_->setFlowControl(handle, flow, xon, xoff);
    return line("flow " + Hex(flow, 4) + ' ' + Hex(xon, 2) + ' ' + Hex(xoff, 2), s);
}

FtStatus TraceFtdi::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    const FtStatus s = inner_->setTimeouts(handle, readMs, writeMs);
    return line("timeouts " + std::to_string(readMs) + ' ' + std::to_string(writeMs), s);
}

FtStatus TraceFtdi::purge(FtHandle handle, std::uint32_t mask) {
    const FtStatus s = inner_->purge(handle, mask);
    // Both bits print as plain "purge", with any other bits ignored. Any other mask prints as a
    // decimal number.
    const bool both = (mask & (kFtPurgeRx | kFtPurgeTx)) == (kFtPurgeRx | kFtPurgeTx);
    return line(both ? "purge" : "purge " + std::to_string(mask), s);
}

FtStatus TraceFtdi::write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                          std::uint32_t& written) {
    // Reset first, so a call that leaves written unset still traces as 0 and not as a stale value.
    written = 0;
    const FtStatus s = inner_->write(handle, data, count, written);
    std::string text = WithBytes("write", data, count);
    // The count is noted only for a short or over-long write.
    if (written != count) text += " written " + std::to_string(written);
    return line(text, s);
}

FtStatus TraceFtdi::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& received) {
    received = 0;
    const FtStatus s = inner_->read(handle, buffer, count, received);
    // Clamped to count, so the dump never reads past what the caller's buffer holds.
    const std::uint32_t shown = received <= count ? received : count;
    return line(WithBytes("read " + std::to_string(count), buffer, shown), s);
}

FtStatus TraceFtdi::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                              std::uint32_t& events) {
    rxQueue = txQueue = 0;
    const FtStatus s = inner_->getStatus(handle, rxQueue, txQueue, events);
    const std::string text = "status " + std::to_string(rxQueue) + ' ' + std::to_string(txQueue);
    // Only successful repeats are skipped. A failed poll is always written, and it clears
    // lastStatus_ so the next success is written again. events is not traced.
    if (s == FtOk && text == lastStatus_) return s;
    lastStatus_ = s == FtOk ? text : std::string();
    return line(text, s);
}

FtStatus TraceFtdi::getBitMode(FtHandle handle, std::uint8_t& pins) {
    pins = 0;
    const FtStatus s = inner_->getBitMode(handle, pins);
    return line("getpins " + Hex(pins, 2), s);
}

FtStatus TraceFtdi::setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    const FtStatus s = inner_->setBitMode(handle, mask, mode);
    // CBUS bit-bang calls print only the mask, as "pins".
    if (mode == kFtBitModeCbusBitbang) return line("pins " + Hex(mask, 2), s);
    return line("bitmode " + Hex(mask, 2) + ' ' + Hex(mode, 2), s);
}

FtStatus TraceFtdi::readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) {
    value = 0;
    const FtStatus s = inner_->readEE(handle, wordOffset, value);
    return line("eeprom " + Hex(wordOffset, 2) + ' ' + Hex(value, 4), s);
}

}  // namespace zaz

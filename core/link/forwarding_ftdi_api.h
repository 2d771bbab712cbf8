/*
 * Implements FtdiApi by handing each call unchanged to the wrapped inner backend, returning its
 * status and filling the same out-parameters. A derived decorator overrides only the calls it
 * watches and calls the base version to continue down the chain. accessDeniedCount is forwarded
 * too, so wrapping keeps the inner backend's count.
 */
#pragma once
// An adapter library that passes every call to another one. Decorators that
// watch a few calls (byte counters, recorders, fault injectors) derive from
// it and override only those.
#include "core/link/ftdi_api.h"

namespace zaz {

class ForwardingFtdiApi : public FtdiApi {
public:
    // Holds only a reference: the inner backend is neither copied nor owned and must outlive this
    // object.
    explicit ForwardingFtdiApi(FtdiApi& inner) : inner_(inner) {}

    FtStatus createDeviceInfoList(std::uint32_t& n) override {
        return inner_.createDeviceInfoList(n);
    }
    FtStatus getDeviceInfoDetail(std::uint32_t i, FtDeviceDetail& d) override {
        return inner_.getDeviceInfoDetail(i, d);
    }
    FtStatus open(std::uint32_t i, FtHandle& h) override { return inner_.open(i, h); }
    FtStatus close(FtHandle h) override { return inner_.close(h); }
    FtStatus setBaudRate(FtHandle h, std::uint32_t b) override { return inner_.setBaudRate(h, b); }
    FtStatus setDataCharacteristics(FtHandle h, std::uint8_t w, std::uint8_t s,
                                    std::uint8_t p) override {
        return inner_.setDataCharacteristics(h, w, s, p);
    }
    FtStatus setFlowControl(FtHandle h, std::uint16_t f, std::uint8_t on,
                            std::uint8_t off) override {
        return inner_.setFlowControl(h, f, on, off);
    }
    FtStatus setTimeouts(FtHandle h, std::uint32_t r, std::uint32_t w) override {
        return inner_.setTimeouts(h, r, w);
    }
    FtStatus purge(FtHandle h, std::uint32_t m) override { return inner_.purge(h, m); }
    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        return inner_.write(h, data, count, written);
    }
    FtStatus read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override {
        return inner_.read(h, buffer, count, received);
    }
    FtStatus getStatus(FtHandle h, std::uint32_t& rx, std::uint32_t& tx,
                       std::uint32_t& ev) override {
        return inner_.getStatus(h, rx, tx, ev);
    }
    FtStatus getBitMode(FtHandle h, std::uint8_t& pins) override {
        return inner_.getBitMode(h, pins);
    }
    FtStatus setBitMode(FtHandle h, std::uint8_t m, std::uint8_t mode) override {
        return inner_.setBitMode(h, m, mode);
    }
    FtStatus readEE(FtHandle h, std::uint32_t o, std::uint16_t& v) override {
        return inner_.readEE(h, o, v);
    }
    // Without this override a decorator would report the interface's default 0, and
    // AccessDeniedLines would print nothing even when the inner backend counted refused adapters.
    std::uint32_t accessDeniedCount() override { return inner_.accessDeniedCount(); }

private:
    FtdiApi& inner_;
};

}  // namespace zaz

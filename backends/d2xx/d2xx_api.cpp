/*
 * Implements FtdiApi by passing each call on to the D2XX entry points that D2xxLibrary loads on
 * first use. Every method first asks library_.calls() for the table of entry points. A null table
 * means the library or one of its functions is missing, and the method then returns FtOtherError
 * (kNoLibrary) with its outputs zeroed. Handles cross the interface as integers and are turned
 * back into library pointers by Native. Values in the library's types (DWORD, WORD, UCHAR) are
 * copied into the fixed-width types FtdiApi uses, and reported byte counts are clamped to the
 * request.
 */
#include "backends/d2xx/d2xx_api.h"

#include <cstring>

#include "backends/d2xx/d2xx_calls.h"

namespace zaz {

namespace {

using d2xx::FT_HANDLE;

// The library's handle is a pointer; FtHandle carries it unchanged (the
// library never hands out a null handle, so 0 still means "no link").
FT_HANDLE Native(FtHandle handle) { return reinterpret_cast<FT_HANDLE>(handle); }

// What a call returns while the library is missing.
constexpr FtStatus kNoLibrary = FtOtherError;

// A zero-terminated string from a buffer the library filled, never read past
// `size` bytes.
std::string FromBuffer(const char* buffer, std::size_t size) {
    // strnlen stops at the first zero or at `size`, whichever comes first, so a buffer with no
    // terminator within `size` bytes still yields at most `size` characters.
    return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

D2xxApi::D2xxApi(std::wstring libraryFile) : library_(std::move(libraryFile)) {}

FtStatus D2xxApi::createDeviceInfoList(std::uint32_t& count) {
    // Zeroed first, so a missing library or a failing call reports no devices; the count is
    // replaced only on FtOk.
    count = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    DWORD devices = 0;
    const FtStatus status = call->createDeviceInfoList(&devices);
    if (status == FtOk) count = devices;
    return status;
}

FtStatus D2xxApi::getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
    // Reset first, so a failing call leaves zero fields and empty strings rather than those of a
    // device asked about earlier.
    detail = FtDeviceDetail{};
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    DWORD flags = 0, type = 0, id = 0, location = 0;
    // One byte more than the library fills, so a name that uses all of its
    // room is still terminated.
    char serial[d2xx::kSerialNumberSize + 1] = {};
    char description[d2xx::kDescriptionSize + 1] = {};
    // The handle the call fills in is not copied into `detail`.
    FT_HANDLE handle = nullptr;
    const FtStatus status = call->getDeviceInfoDetail(index, &flags, &type, &id, &location, serial,
                                                      description, &handle);
    if (status != FtOk) return status;
    detail.flags = flags;
    detail.type = type;
    detail.id = id;
    detail.location = location;
    // The sizes passed leave out the extra terminating byte, so at most kSerialNumberSize and
    // kDescriptionSize characters are taken.
    detail.serialNumber = FromBuffer(serial, d2xx::kSerialNumberSize);
    detail.description = FromBuffer(description, d2xx::kDescriptionSize);
    return FtOk;
}

FtStatus D2xxApi::open(std::uint32_t index, FtHandle& handle) {
    handle = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    FT_HANDLE opened = nullptr;
    // The library's open takes an int device number, so the index is converted to int here.
    const FtStatus status = call->open(static_cast<int>(index), &opened);
    if (status != FtOk) return status;
    // A success without a handle is reported as FtInvalidHandle, so a handle of 0 keeps meaning
    // "no link".
    if (!opened) return FtInvalidHandle;
    handle = reinterpret_cast<FtHandle>(opened);
    return FtOk;
}

FtStatus D2xxApi::close(FtHandle handle) {
    const d2xx::Calls* call = library_.calls();
    // close and the setters below only convert the handle and return the library's status
    // unchanged.
    return call ? call->close(Native(handle)) : kNoLibrary;
}

FtStatus D2xxApi::setBaudRate(FtHandle handle, std::uint32_t baud) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->setBaudRate(Native(handle), baud) : kNoLibrary;
}

FtStatus D2xxApi::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                         std::uint8_t stopBits, std::uint8_t parity) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->setDataCharacteristics(Native(handle), wordLength, stopBits, parity)
                : kNoLibrary;
}

FtStatus D2xxApi::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                 std::uint8_t xoff) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->setFlowControl(Native(handle), flow, xon, xoff) : kNoLibrary;
}

FtStatus D2xxApi::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->setTimeouts(Native(handle), readMs, writeMs) : kNoLibrary;
}

FtStatus D2xxApi::purge(FtHandle handle, std::uint32_t mask) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->purge(Native(handle), mask) : kNoLibrary;
}

FtStatus D2xxApi::write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                        std::uint32_t& written) {
    written = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    DWORD done = 0;
    // The library takes a non-const buffer but only reads it.
    const FtStatus status =
        call->write(Native(handle), const_cast<std::uint8_t*>(data), count, &done);
    // The library's count is clamped to the request: with count 8 and a reported 10, written is 8,
    // so a caller that advances its buffer by `written` stays inside its data. The status is
    // returned as given, also when it is not FtOk.
    written = done <= count ? done : count;
    return status;
}

FtStatus D2xxApi::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                       std::uint32_t& received) {
    received = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    DWORD got = 0;
    const FtStatus status = call->read(Native(handle), buffer, count, &got);
    // Clamped as in write: a caller never reads more than `count` bytes from `buffer`.
    received = got <= count ? got : count;
    return status;
}

FtStatus D2xxApi::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                            std::uint32_t& events) {
    rxQueue = txQueue = events = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    DWORD rx = 0, tx = 0, event = 0;
    const FtStatus status = call->getStatus(Native(handle), &rx, &tx, &event);
    // Unlike createDeviceInfoList, the values are copied whatever the status; they stay 0 unless
    // the library wrote them.
    rxQueue = rx;
    txQueue = tx;
    events = event;
    return status;
}

FtStatus D2xxApi::getBitMode(FtHandle handle, std::uint8_t& pins) {
    pins = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    UCHAR levels = 0;
    const FtStatus status = call->getBitMode(Native(handle), &levels);
    // Copied whatever the status, as in getStatus.
    pins = levels;
    return status;
}

FtStatus D2xxApi::setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    const d2xx::Calls* call = library_.calls();
    return call ? call->setBitMode(Native(handle), mask, mode) : kNoLibrary;
}

FtStatus D2xxApi::readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) {
    value = 0;
    const d2xx::Calls* call = library_.calls();
    if (!call) return kNoLibrary;
    WORD word = 0;
    const FtStatus status = call->readEE(Native(handle), wordOffset, &word);
    // Copied only on FtOk, so a failed read leaves value at 0.
    if (status == FtOk) value = word;
    return status;
}

}  // namespace zaz

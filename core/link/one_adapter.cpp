/*
 * Narrows the adapter library's device list to the one adapter whose details match the parent's
 * address. Each createDeviceInfoList searches the inner list afresh and remembers where that
 * adapter sits. Detail and open calls at index 0 then go to that inner index, so they depend on a
 * prior successful listing.
 */
#include "core/link/one_adapter.h"

namespace zaz {

// An empty serial number skips the serial test, and an unset location skips the location test;
// when both are given, both must agree.
bool OneAdapterFtdi::matches(const FtDeviceDetail& detail) const {
    if (!address_.serialNumber.empty() && detail.serialNumber != address_.serialNumber) {
        return false;
    }
    return !address_.location || detail.location == *address_.location;
}

// Forgetting the old index first means that after a failed or empty listing no stale inner index
// is used. A detail read that fails is skipped rather than ending the search, the first match
// wins, and a search that finds nothing still returns FtOk with count 0.
FtStatus OneAdapterFtdi::createDeviceInfoList(std::uint32_t& count) {
    count = 0;
    index_.reset();
    std::uint32_t all = 0;
    if (const FtStatus status = inner_.createDeviceInfoList(all); status != FtOk) return status;
    for (std::uint32_t i = 0; i < all; ++i) {
        FtDeviceDetail detail;
        if (inner_.getDeviceInfoDetail(i, detail) != FtOk || !matches(detail)) continue;
        index_ = i;
        count = 1;
        break;
    }
    return FtOk;
}

// Only index 0 exists in this list, and only while a match is remembered; any other case reports
// FtDeviceNotFound.
FtStatus OneAdapterFtdi::getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
    if (index != 0 || !index_) return FtDeviceNotFound;
    return inner_.getDeviceInfoDetail(*index_, detail);
}

// The handle is zeroed first, so a refused or failed open never leaves an old handle value behind.
FtStatus OneAdapterFtdi::open(std::uint32_t index, FtHandle& handle) {
    handle = 0;
    if (index != 0 || !index_) return FtDeviceNotFound;
    return inner_.open(*index_, handle);
}

}  // namespace zaz

#pragma once
// The adapter library as one process of a parallel run sees it: only the
// adapter that the run's parent found for it, picked out of the device list
// by its serial number (or its location, when serial numbers are not
// unique) from the list's device details, which no backend opens an adapter
// for. Every call above it (the port-ID read, OpenAdapter, ReopenLink) then
// opens that adapter and never another one, not even to read a chip ID:
// real adapters open exclusively, so a glance at a sibling could make the
// sibling's own open fail.
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/forwarding_ftdi_api.h"

namespace zaz {

// How the parent names an adapter for its child.
struct AdapterAddress {
    std::string serialNumber;  // empty: not used
    std::optional<std::uint32_t> location;
};

class OneAdapterFtdi final : public ForwardingFtdiApi {
public:
    OneAdapterFtdi(FtdiApi& inner, AdapterAddress address)
        : ForwardingFtdiApi(inner), inner_(inner), address_(std::move(address)) {}

    // A list of one entry when the adapter is attached, else of none.
    FtStatus createDeviceInfoList(std::uint32_t& count) override;
    FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) override;
    FtStatus open(std::uint32_t index, FtHandle& handle) override;

    // The inner list's index of the adapter at the last createDeviceInfoList.
    std::optional<std::uint32_t> innerIndex() const { return index_; }

private:
    bool matches(const FtDeviceDetail& detail) const;

    FtdiApi& inner_;
    AdapterAddress address_;
    std::optional<std::uint32_t> index_;
};

}  // namespace zaz

#include "backends/libftdi/device_type.h"

#include "core/link/ftdi_api.h"

namespace zaz {

bool IsListedProduct(std::uint16_t productId) {
    return productId == kFtdiProduct232R || productId == kFtdiProductX;
}

std::uint32_t DeviceTypeFromRelease(std::uint16_t bcdDevice) {
    // The chip generation is the release number's high byte.
    switch (bcdDevice >> 8) {
        case 0x02:
            return 1;  // AM
        case 0x04:
            return 0;  // BM
        case 0x05:
            return 4;  // 2232C
        case 0x06:
            return FtDevice232R;
        case 0x07:
            return 6;  // 2232H
        case 0x08:
            return 7;  // 4232H
        case 0x09:
            return 8;  // 232H
        case 0x10:
            return FtDeviceX;
        default:
            return kFtDeviceUnknown;
    }
}

}  // namespace zaz

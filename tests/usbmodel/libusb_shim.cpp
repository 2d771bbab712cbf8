// The libusb-1.0 calls that libftdi makes, answered by the adapter model.
// Built as a library with libusb's soname and put in front of the real one
// with LD_LIBRARY_PATH, so the real, unchanged libftdi talks to the model.
// The asynchronous transfer calls fail cleanly: the backend reads and
// writes synchronously.
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "tests/usbmodel/usb_model.h"
#include "tests/usbmodel/usbmodel_control.h"

using zaz::usbmodel::ModelAdapter;
using zaz::usbmodel::UsbModel;

// These types are opaque to libusb callers, which only hold pointers, so the shim defines its own
// layouts. The context carries nothing, because all state lives in the UsbModel singleton.
struct libusb_context {
    int unused = 0;
};

struct libusb_device {
    int position = 0;  // in the model's adapter list
    // Starts at 1, which is the model's own reference. libusb_unref_device never takes it below
    // that.
    int refs = 1;
};

// Per-open state. It records whether auto-detach is on, whether interface 0 is claimed, and
// whether that claim unbound the kernel driver, which the release must bind again.
struct libusb_device_handle {
    libusb_device* device = nullptr;
    bool autoDetach = false;
    bool claimed = false;
    bool detachedOnClaim = false;
};

namespace {

// String descriptor indices shared by the device descriptor and
// libusb_get_string_descriptor_ascii. kConfigurationValue is the only configuration.
constexpr std::uint8_t kStringManufacturer = 1;
constexpr std::uint8_t kStringProduct = 2;
constexpr std::uint8_t kStringSerial = 3;
constexpr std::uint8_t kConfigurationValue = 1;

// One device object per adapter, alive for the process, as libusb keeps a
// device for as long as someone holds a reference.
libusb_device* DeviceAt(int position) {
    static std::deque<libusb_device> devices;  // keeps addresses as it grows
    // Grows on demand, so any position asked for gets a device whose position matches its index.
    while (static_cast<int>(devices.size()) <= position) {
        devices.push_back(libusb_device{static_cast<int>(devices.size()), 1});
    }
    return &devices[static_cast<std::size_t>(position)];
}

// Maps a device to its adapter by position. A null device gives null.
ModelAdapter* AdapterOf(libusb_device* dev) {
    return dev ? UsbModel::instance().adapter(dev->position) : nullptr;
}

ModelAdapter* AdapterOf(libusb_device_handle* handle) {
    return handle ? AdapterOf(handle->device) : nullptr;
}

// The adapter behind a handle while it is plugged in; calls on an unplugged
// one fail as libusb's do.
ModelAdapter* PresentAdapterOf(libusb_device_handle* handle) {
    ModelAdapter* adapter = AdapterOf(handle);
    return adapter && adapter->sim().present() ? adapter : nullptr;
}

}  // namespace

extern "C" {

// Creates the model singleton before anything else. A null ctx means libusb's default context and
// succeeds. NO_MEM is returned only when a requested context can't be allocated.
int LIBUSB_CALL libusb_init(libusb_context** ctx) {
    UsbModel::instance();
    if (ctx) *ctx = new (std::nothrow) libusb_context;
    return ctx && !*ctx ? LIBUSB_ERROR_NO_MEM : LIBUSB_SUCCESS;
}

// A null context leads to delete of null, which does nothing.
void LIBUSB_CALL libusb_exit(libusb_context* ctx) { delete ctx; }

// The array has room for every adapter plus the null terminator, but only present adapters are
// listed. Positions stay tied to the adapter index: with adapters 0, 1 and 2 and adapter 1
// unplugged, the list holds positions 0 and 2 and returns 2. Each listed device gains a reference.
ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list) {
    if (!list) return LIBUSB_ERROR_INVALID_PARAM;
    auto& adapters = UsbModel::instance().adapters();
    auto* devices = new (std::nothrow) libusb_device*[adapters.size() + 1];
    if (!devices) return LIBUSB_ERROR_NO_MEM;
    int count = 0;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (adapters[i]->sim().present()) {
            devices[count++] = libusb_ref_device(DeviceAt(static_cast<int>(i)));
        }
    }
    devices[count] = nullptr;
    *list = devices;
    return count;
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref_devices) {
    if (!list) return;
    if (unref_devices) {
        // Walks to the null terminator that libusb_get_device_list wrote.
        for (libusb_device** dev = list; *dev; ++dev) libusb_unref_device(*dev);
    }
    delete[] list;
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) {
    if (dev) ++dev->refs;
    return dev;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* dev) {
    if (dev && dev->refs > 1) --dev->refs;  // the model keeps the last reference
}

// The serial index is left 0 when the adapter has no serial. 0 means there is no string, and
// reading index 3 would fail anyway.
int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev,
                                             struct libusb_device_descriptor* desc) {
    ModelAdapter* adapter = AdapterOf(dev);
    if (!adapter || !desc) return LIBUSB_ERROR_NO_DEVICE;
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = zaz::usbmodel::kVendorFtdi;
    desc->idProduct = adapter->productId();
    desc->bcdDevice = adapter->release();
    desc->iManufacturer = kStringManufacturer;
    desc->iProduct = kStringProduct;
    desc->iSerialNumber = adapter->serial().empty() ? 0 : kStringSerial;
    desc->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

// One configuration, one interface, a bulk IN and a bulk OUT endpoint of
// 64 bytes each, as the full-speed chips have.
int LIBUSB_CALL libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index,
                                             struct libusb_config_descriptor** config) {
    // The caller must free the result with libusb_free_config_descriptor, which undoes exactly
    // these four allocations. Only index 0 exists.
    if (!AdapterOf(dev) || !config) return LIBUSB_ERROR_NO_DEVICE;
    if (config_index != 0) return LIBUSB_ERROR_NOT_FOUND;
    auto* endpoints = new libusb_endpoint_descriptor[2]{};
    endpoints[0].bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoints[0].bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoints[0].bEndpointAddress = zaz::usbmodel::kInEndpoint;
    endpoints[0].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[0].wMaxPacketSize = zaz::usbmodel::kPacketSize;
    // The OUT endpoint copies the IN one and changes only its address.
    endpoints[1] = endpoints[0];
    endpoints[1].bEndpointAddress = zaz::usbmodel::kOutEndpoint;
    auto* altsetting = new libusb_interface_descriptor{};
    altsetting->bLength = LIBUSB_DT_INTERFACE_SIZE;
    altsetting->bDescriptorType = LIBUSB_DT_INTERFACE;
    altsetting->bNumEndpoints = 2;
    altsetting->bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    altsetting->endpoint = endpoints;
    auto* interface = new libusb_interface{};
    interface->altsetting = altsetting;
    interface->num_altsetting = 1;
    auto* result = new libusb_config_descriptor{};
    result->bLength = LIBUSB_DT_CONFIG_SIZE;
    result->bDescriptorType = LIBUSB_DT_CONFIG;
    result->bNumInterfaces = 1;
    result->bConfigurationValue = kConfigurationValue;
    result->interface = interface;
    *config = result;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor* config) {
    if (!config) return;
    const libusb_interface* interface = config->interface;
    // Frees in the reverse of build order and relies on the one-interface, one-altsetting shape
    // built above.
    delete[] interface->altsetting->endpoint;
    delete interface->altsetting;
    delete interface;
    delete config;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* dev) {
    ModelAdapter* adapter = AdapterOf(dev);
    // Unknown devices report bus 0, and address 0 below.
    return adapter ? adapter->bus() : 0;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev) {
    ModelAdapter* adapter = AdapterOf(dev);
    return adapter ? adapter->address() : 0;
}

int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
    ModelAdapter* adapter = AdapterOf(dev);
    // Absence is checked before access, so an unplugged adapter reports NO_DEVICE even when access
    // is denied. The handle takes a device reference that libusb_close drops.
    if (!adapter || !adapter->sim().present() || !dev_handle) return LIBUSB_ERROR_NO_DEVICE;
    if (adapter->accessDenied) return LIBUSB_ERROR_ACCESS;
    *dev_handle = new libusb_device_handle{libusb_ref_device(dev)};
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* dev_handle) {
    if (!dev_handle) return;
    // A handle closed while still claimed goes through the normal release, so the adapter is freed
    // and an auto-detached driver is bound again.
    if (dev_handle->claimed) libusb_release_interface(dev_handle, 0);
    libusb_unref_device(dev_handle->device);
    delete dev_handle;
}

int LIBUSB_CALL libusb_get_configuration(libusb_device_handle* dev_handle, int* config) {
    if (!AdapterOf(dev_handle) || !config) return LIBUSB_ERROR_NO_DEVICE;
    *config = kConfigurationValue;  // configured by the kernel when plugged in
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_set_configuration(libusb_device_handle* dev_handle, int configuration) {
    if (!AdapterOf(dev_handle)) return LIBUSB_ERROR_NO_DEVICE;
    // Accepts only the single configuration, which is already active.
    return configuration == kConfigurationValue ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
    ModelAdapter* adapter = PresentAdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    if (interface_number != 0) return LIBUSB_ERROR_NOT_FOUND;
    // Claiming twice through the same handle succeeds without claiming the adapter again.
    if (dev_handle->claimed) return LIBUSB_SUCCESS;
    // A bound kernel driver blocks the claim unless auto-detach is on. Even then, the claim stays
    // busy while another handle holds the adapter. Otherwise the driver is unbound, the detach
    // counted, and the handle remembers to bind it again.
    if (adapter->driverBound) {
        if (!dev_handle->autoDetach) return LIBUSB_ERROR_BUSY;
        if (adapter->claimed()) return LIBUSB_ERROR_BUSY;
        adapter->driverBound = false;  // the serial port vanishes under its users
        ++adapter->driverDetaches;
        dev_handle->detachedOnClaim = true;
    }
    const int rc = adapter->claim(UsbModel::instance().clock());
    if (rc != LIBUSB_SUCCESS) {
        // A failed claim binds the driver again, but the detach count keeps its increment.
        if (dev_handle->detachedOnClaim) adapter->driverBound = true;
        dev_handle->detachedOnClaim = false;
        return rc;
    }
    dev_handle->claimed = true;
    UsbModel::instance().logClaim(*adapter);
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
    // AdapterOf, not PresentAdapterOf, so that release still works after an unplug and close can
    // tidy up.
    ModelAdapter* adapter = AdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    if (interface_number != 0 || !dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
    adapter->release(UsbModel::instance().clock());
    dev_handle->claimed = false;
    if (dev_handle->detachedOnClaim) adapter->driverBound = true;  // auto-detach reattaches
    dev_handle->detachedOnClaim = false;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle* dev_handle,
                                            int interface_number) {
    ModelAdapter* adapter = AdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    // NOT_FOUND when no driver is bound. Unlike auto-detach, an explicit detach is never undone by
    // release.
    if (interface_number != 0 || !adapter->driverBound) return LIBUSB_ERROR_NOT_FOUND;
    adapter->driverBound = false;
    ++adapter->driverDetaches;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int enable) {
    if (!AdapterOf(dev_handle)) return LIBUSB_ERROR_NO_DEVICE;
    // Takes effect at the next claim through this handle.
    dev_handle->autoDetach = enable != 0;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                                        uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                        unsigned char* data, uint16_t wLength, unsigned int) {
    ModelAdapter* adapter = PresentAdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    UsbModel& model = UsbModel::instance();
    // Bits 5 and 6 of bmRequestType give the request type. For example, 0xC0 & 0x60 = 0x40 is
    // vendor, and bit 7 set makes it IN. Standard and class requests stall with PIPE.
    const bool vendor = (request_type & (0x03 << 5)) == LIBUSB_REQUEST_TYPE_VENDOR;
    if (!vendor) return LIBUSB_ERROR_PIPE;
    if (request_type & LIBUSB_ENDPOINT_IN) {
        return adapter->controlIn(bRequest, wValue, wIndex, data, wLength, model.clock());
    }
    // OUT requests pass no data stage to the model. data and wLength are unused here, and the
    // injected divisorError goes along with every request.
    return adapter->controlOut(bRequest, wValue, wIndex, model.clock(), model.divisorError);
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint,
                                     unsigned char* data, int length, int* actual_length,
                                     unsigned int) {
    // Cleared first, so every failure reports zero bytes moved.
    if (actual_length) *actual_length = 0;
    ModelAdapter* adapter = PresentAdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    // Bulk traffic needs the interface claimed through this handle.
    if (!dev_handle->claimed) return LIBUSB_ERROR_IO;
    zaz::Clock& clock = UsbModel::instance().clock();
    int rc = 0;
    if (endpoint == zaz::usbmodel::kInEndpoint) {
        rc = adapter->bulkIn(data, length, clock);
    } else if (endpoint == zaz::usbmodel::kOutEndpoint) {
        rc = adapter->bulkOut(data, length, clock);
    } else {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    // A negative result from the model is passed through as the libusb error.
    if (rc < 0) return rc;
    if (actual_length) *actual_length = rc;
    return LIBUSB_SUCCESS;
}

// String descriptors 1 to 3: manufacturer, product description, serial.
int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle,
                                                   uint8_t desc_index, unsigned char* data,
                                                   int length) {
    ModelAdapter* adapter = AdapterOf(dev_handle);
    if (!adapter) return LIBUSB_ERROR_NO_DEVICE;
    if (!data || length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    std::string text;
    if (desc_index == kStringManufacturer) {
        text = "FTDI";
    } else if (desc_index == kStringProduct) {
        text = adapter->description();
    } else if (desc_index == kStringSerial && !adapter->serial().empty()) {
        text = adapter->serial();
    } else {
        // Covers unknown indices and a serial request for an adapter without a serial.
        return LIBUSB_ERROR_PIPE;
    }
    // Truncated to leave room for the terminator, and the return value excludes it. With length 4,
    // "FTDI" becomes "FTD" and 3 is returned.
    const int n = std::min(static_cast<int>(text.size()), length - 1);
    std::memcpy(data, text.data(), static_cast<std::size_t>(n));
    data[n] = 0;
    return n;
}

// Returning null makes libftdi's asynchronous path fail at allocation, before any submit.
struct libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int) {
    return nullptr;
}

int LIBUSB_CALL libusb_submit_transfer(struct libusb_transfer*) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int LIBUSB_CALL libusb_cancel_transfer(struct libusb_transfer*) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

void LIBUSB_CALL libusb_free_transfer(struct libusb_transfer*) {}

int LIBUSB_CALL libusb_handle_events_timeout(libusb_context*, struct timeval*) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context*, struct timeval*, int*) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

}  // extern "C"

// The model's own calls for tests (usbmodel_control.h).
extern "C" {

int zazodur_usbmodel_active(void) { return 1; }

int zazodur_usbmodel_load(const char* bench_path) {
    std::string error;
    // A null path is passed as the empty string. Returns 0 on success and -1 on failure, and the
    // error text is dropped.
    return UsbModel::instance().load(bench_path ? bench_path : "", error) ? 0 : -1;
}

// Stored on the model and passed to every OUT control transfer.
void zazodur_usbmodel_set_divisor_error(int error) { UsbModel::instance().divisorError = error; }

// -1 for an unknown adapter index. Null output pointers are skipped.
int zazodur_usbmodel_usb_address(int adapter, unsigned char* bus, unsigned char* address) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    if (!a) return -1;
    if (bus) *bus = a->bus();
    if (address) *address = a->address();
    return 0;
}

void zazodur_usbmodel_set_driver_bound(int adapter, int bound) {
    if (ModelAdapter* a = UsbModel::instance().adapter(adapter)) a->driverBound = bound != 0;
}

int zazodur_usbmodel_driver_bound(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? static_cast<int>(a->driverBound) : -1;
}

int zazodur_usbmodel_driver_detaches(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? a->driverDetaches : -1;
}

void zazodur_usbmodel_set_access_denied(int adapter, int denied) {
    if (ModelAdapter* a = UsbModel::instance().adapter(adapter)) a->accessDenied = denied != 0;
}

void zazodur_usbmodel_unplug(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    if (!a) return;
    // Counting one call right away uses up the zero-call allowance, rather than leaving that to
    // the next shim call.
    a->sim().vanishAfterCalls(0);
    a->sim().countCall();  // the call that finds it gone
}

int zazodur_usbmodel_pin_levels(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? a->sim().pinLevels() : -1;
}

int zazodur_usbmodel_device_power_ups(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    // -1 also when the adapter has no simulated device attached.
    return a && a->sim().device() ? a->sim().device()->powerUps() : -1;
}

int zazodur_usbmodel_bytes_dropped_at_release(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? a->bytesDroppedAtRelease() : -1;
}

double zazodur_usbmodel_line_rate(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? a->lineRate() : -1.0;
}

int zazodur_usbmodel_latency_ms(int adapter) {
    ModelAdapter* a = UsbModel::instance().adapter(adapter);
    return a ? a->latencyMs() : -1;
}

}  // extern "C"

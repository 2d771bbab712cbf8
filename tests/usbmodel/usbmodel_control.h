#pragma once
// Calls a test makes to the adapter model behind libusb: load another bench,
// set up what the kernel shows, and look at the chip afterwards. Tests find
// them at run time (dlsym), because they link libftdi, not the model; a
// missing model then shows as null pointers instead of real USB traffic.
// Adapters are counted from 0 in the bench's order.

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the model answers for libusb in this process.
int zazodur_usbmodel_active(void);
// Replaces the adapters by a bench file's (null or "": the default bench);
// 0 on success, -1 when the file is invalid.
int zazodur_usbmodel_load(const char* bench_path);
void zazodur_usbmodel_set_divisor_error(int error);
// The adapter's USB bus number and address; -1 for no such adapter.
int zazodur_usbmodel_usb_address(int adapter, unsigned char* bus, unsigned char* address);
// Whether the kernel's serial driver is bound, and how often a program
// detached it.
void zazodur_usbmodel_set_driver_bound(int adapter, int bound);
int zazodur_usbmodel_driver_bound(int adapter);
int zazodur_usbmodel_driver_detaches(int adapter);
// Whether the user may open the adapter's USB device (libusb_open gives
// LIBUSB_ERROR_ACCESS when not).
void zazodur_usbmodel_set_access_denied(int adapter, int denied);
// Pulls the adapter out: it leaves the device list, its device loses power
// and every transfer on it fails.
void zazodur_usbmodel_unplug(int adapter);
// The CBUS levels the chip's pins carry now (driven or idle).
int zazodur_usbmodel_pin_levels(int adapter);
// How often the device behind the adapter was powered up.
int zazodur_usbmodel_device_power_ups(int adapter);
// Bytes written that had not left the chip when the program let go.
int zazodur_usbmodel_bytes_dropped_at_release(int adapter);
// The line rate the chip runs at, from the last divisor it received.
double zazodur_usbmodel_line_rate(int adapter);
int zazodur_usbmodel_latency_ms(int adapter);

#ifdef __cplusplus
}
#endif

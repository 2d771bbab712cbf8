/*
 * Loads libftdi at run time with dlopen and defines forwarders under the library's own C names, so
 * the program links against those names without libftdi being present at start. The library is
 * opened at most once, by the first Library() call, whether that comes from LoadLibFtdi or from a
 * forwarder's first use. The reason for a failed open is printed once and kept for LoadLibFtdi to
 * return. Each forwarder looks its symbol up once into a function-local static. When the library
 * or symbol is missing, it returns a fixed failure value (-1, null, 0 or
 * LIBUSB_ERROR_NOT_SUPPORTED) or, for a void function, does nothing. LibFtdiLoaded only checks
 * whether the library is already in the process; it never loads it.
 */
#include "backends/libftdi/ftdi_loader.h"

#include <dlfcn.h>

#include <cstdio>

// The forwarders below must stay inside this program: hidden, they never
// stand in for the library's own functions when it calls them itself.
#pragma GCC visibility push(hidden)
#include <ftdi.h>
#include <libusb.h>
#pragma GCC visibility pop

namespace zaz {

namespace {

// A null handle means the open failed, and `error` then holds the reason; both are set once and
// never changed.
struct Loaded {
    void* handle = nullptr;
    std::string error;
};

// Global, so that libusb's functions (libftdi's dependency) are found through
// the same handle, and the process sees the one libusb that libftdi uses.
Loaded Open() {
    Loaded loaded;
    // RTLD_NOW resolves all of libftdi's symbols at open, so a library that lacks one of its own
    // dependencies fails here rather than at a later call.
    loaded.handle = dlopen(kLibFtdiFile, RTLD_NOW | RTLD_GLOBAL);
    if (!loaded.handle) {
        const char* reason = dlerror();
        // dlerror can return null; the file name then stands in as the message.
        loaded.error = reason ? reason : kLibFtdiFile;
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
    }
    return loaded;
}

const Loaded& Library() {
    // A function-local static is initialised once, even with concurrent first calls. A failed open
    // is kept as well, so its line is printed only once and the open is never retried.
    static const Loaded loaded = Open();  // tried once; never unloaded
    return loaded;
}

void* Symbol(const char* name) {
    void* handle = Library().handle;
    // Without the library every lookup gives null, which sends each forwarder to its failure
    // value.
    return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace

bool LoadLibFtdi(std::string* error) {
    const Loaded& loaded = Library();
    // On success `error` receives the empty string kept in `loaded`.
    if (error) *error = loaded.error;
    return loaded.handle != nullptr;
}

bool LibFtdiLoaded() {
    // RTLD_NOLOAD returns a handle only when the library is already in the process, so this check
    // never loads it.
    void* handle = dlopen(kLibFtdiFile, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // drops only the reference just taken
    return handle != nullptr;
}

}  // namespace zaz

// One forwarder per function: its result type, name, parameters, the
// arguments passed on, and what it returns when the library is missing.
#define ZAZ_FORWARD(Result, name, params, args, missing)                         \
    extern "C" Result name params {                                              \
        using Function = Result(*) params;                                       \
        static const auto call = reinterpret_cast<Function>(zaz::Symbol(#name)); \
        if (!call) return missing;                                               \
        return call args;                                                        \
    }

// A void function has no failure value: with the library or symbol missing, ftdi_free,
// ftdi_list_free and libusb_close do nothing. As in ZAZ_FORWARD, the symbol is looked up on the
// first call only; a null result then stays null for the rest of the run.
#define ZAZ_FORWARD_VOID(name, params, args)                                     \
    extern "C" void name params {                                                \
        using Function = void(*) params;                                         \
        static const auto call = reinterpret_cast<Function>(zaz::Symbol(#name)); \
        if (call) call args;                                                     \
    }

// libftdi
ZAZ_FORWARD(ftdi_context*, ftdi_new, (void), (), nullptr)
ZAZ_FORWARD_VOID(ftdi_free, (ftdi_context * ftdi), (ftdi))
ZAZ_FORWARD(int, ftdi_usb_find_all,
            (ftdi_context * ftdi, ftdi_device_list** devlist, int vendor, int product),
            (ftdi, devlist, vendor, product), -1)
ZAZ_FORWARD_VOID(ftdi_list_free, (ftdi_device_list * *devlist), (devlist))
ZAZ_FORWARD(int, ftdi_usb_get_strings,
            (ftdi_context * ftdi, libusb_device* dev, char* manufacturer, int mnf_len,
             char* description, int desc_len, char* serial, int serial_len),
            (ftdi, dev, manufacturer, mnf_len, description, desc_len, serial, serial_len), -1)
ZAZ_FORWARD(int, ftdi_usb_open_bus_addr, (ftdi_context * ftdi, uint8_t bus, uint8_t addr),
            (ftdi, bus, addr), -1)
ZAZ_FORWARD(int, ftdi_usb_close, (ftdi_context * ftdi), (ftdi), -1)
ZAZ_FORWARD(int, ftdi_tciflush, (ftdi_context * ftdi), (ftdi), -1)
ZAZ_FORWARD(int, ftdi_tcoflush, (ftdi_context * ftdi), (ftdi), -1)
ZAZ_FORWARD(int, ftdi_tcioflush, (ftdi_context * ftdi), (ftdi), -1)
ZAZ_FORWARD(int, ftdi_set_baudrate, (ftdi_context * ftdi, int baudrate), (ftdi, baudrate), -1)
ZAZ_FORWARD(int, ftdi_set_line_property,
            (ftdi_context * ftdi, ftdi_bits_type bits, ftdi_stopbits_type sbit,
             ftdi_parity_type parity),
            (ftdi, bits, sbit, parity), -1)
ZAZ_FORWARD(int, ftdi_read_data, (ftdi_context * ftdi, unsigned char* buf, int size),
            (ftdi, buf, size), -1)
ZAZ_FORWARD(int, ftdi_write_data, (ftdi_context * ftdi, const unsigned char* buf, int size),
            (ftdi, buf, size), -1)
ZAZ_FORWARD(int, ftdi_set_bitmode, (ftdi_context * ftdi, unsigned char bitmask, unsigned char mode),
            (ftdi, bitmask, mode), -1)
ZAZ_FORWARD(int, ftdi_read_pins, (ftdi_context * ftdi, unsigned char* pins), (ftdi, pins), -1)
ZAZ_FORWARD(int, ftdi_set_latency_timer, (ftdi_context * ftdi, unsigned char latency),
            (ftdi, latency), -1)
ZAZ_FORWARD(int, ftdi_poll_modem_status, (ftdi_context * ftdi, unsigned short* status),
            (ftdi, status), -1)
ZAZ_FORWARD(int, ftdi_setflowctrl, (ftdi_context * ftdi, int flowctrl), (ftdi, flowctrl), -1)
ZAZ_FORWARD(int, ftdi_setflowctrl_xonxoff,
            (ftdi_context * ftdi, unsigned char xon, unsigned char xoff), (ftdi, xon, xoff), -1)
ZAZ_FORWARD(int, ftdi_read_eeprom_location,
            (ftdi_context * ftdi, int eeprom_addr, unsigned short* eeprom_val),
            (ftdi, eeprom_addr, eeprom_val), -1)

// libusb, as libftdi loaded it
ZAZ_FORWARD(int, libusb_get_device_descriptor,
            (libusb_device * dev, libusb_device_descriptor* desc), (dev, desc),
            LIBUSB_ERROR_NOT_SUPPORTED)
ZAZ_FORWARD(uint8_t, libusb_get_bus_number, (libusb_device * dev), (dev), 0)
ZAZ_FORWARD(uint8_t, libusb_get_device_address, (libusb_device * dev), (dev), 0)
ZAZ_FORWARD(int, libusb_open, (libusb_device * dev, libusb_device_handle** handle), (dev, handle),
            LIBUSB_ERROR_NOT_SUPPORTED)
ZAZ_FORWARD_VOID(libusb_close, (libusb_device_handle * handle), (handle))

#pragma once
// Whether the kernel serial port of a USB adapter is open in another
// process. Opening the adapter through libusb detaches the kernel driver,
// which hangs up whatever program has that port open; such an adapter is
// left alone instead. Looks at sysfs (the tty under the adapter's USB
// interfaces) and at procfs (the open files of every process); both roots
// can be given, so the check runs on a prepared tree in tests.
#include <cstdint>
#include <string>
#include <vector>

namespace zaz {

struct HostPaths {
    std::string sysRoot = "/sys";
    std::string procRoot = "/proc";
};

// The tty names ("ttyUSB0") the kernel has for the USB device at bus and
// address; empty when no serial driver is bound to it.
std::vector<std::string> SerialPortsOf(const HostPaths& paths, std::uint8_t bus,
                                       std::uint8_t address);

// True when a process other than this one holds one of these ttys open.
// Processes whose open files cannot be read (another user's) do not count:
// what cannot be seen is not guessed at.
bool SerialPortOpenElsewhere(const HostPaths& paths, const std::vector<std::string>& ttys);

}  // namespace zaz
